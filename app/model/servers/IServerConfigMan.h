#pragma once
// The list of well-known directory servers the login dialogs offer: a name, its URL and port.
#include <string>

class IServerConfigMan {
public:
    virtual std::wstring GetServerConfigName(int index) = 0;
    // The name of the list entry for that URL; empty when the URL is not listed.
    virtual std::wstring GetServerConfigNameByUrl(const std::wstring& url) = 0;
    virtual std::wstring GetServerConfigUrl(int index) = 0;
    virtual std::wstring GetServerConfigUrlByName(const std::wstring& name) = 0;
    virtual int GetServerConfigPort(const std::wstring& url) = 0;
    virtual int GetServerConfigCount() = 0;
    virtual ~IServerConfigMan() = default;
};
