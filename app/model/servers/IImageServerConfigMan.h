/*
 * Gives each entry's name and URL by index, but port, user and image only by URL, so a caller
 * holding an index or a name fetches the URL first.
 */
#pragma once
// The list of firmware image servers the update dialog offers.
#include <string>

class IImageServerConfigMan {
public:
    virtual std::wstring GetImageServerConfigName(int index) = 0;
    virtual std::wstring GetImageServerConfigNameByUrl(const std::wstring& url) = 0;
    virtual std::wstring GetImageServerConfigUrl(int index) = 0;
    virtual std::wstring GetImageServerConfigUrlByName(const std::wstring& name) = 0;
    virtual int GetImageServerConfigPort(const std::wstring& url) = 0;
    virtual std::wstring GetImageServerConfigUser(const std::wstring& url) = 0;
    virtual std::wstring GetImageServerConfigImage(const std::wstring& url) = 0;
    virtual int GetImageServerConfigCount() = 0;
    // Virtual, so that deleting an implementation through this interface runs its own destructor.
    virtual ~IImageServerConfigMan() = default;
};
