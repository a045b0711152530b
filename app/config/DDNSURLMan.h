#pragma once
// Lets an installation (or a user, with a copy in their configuration folder) replace the DDNS query
// address by a line "DDNSURL=<address>" in "DDNSURL.ini". Read once, at construction.
#include <string>

#include "app/config/ConfigFolder.h"
#include "app/config/RegisterMan.h"

class IDDNSURLMan {
public:
    // False (output untouched) when the file named no address.
    virtual bool GetDDNSURL(std::wstring& url) = 0;
};

class CDDNSURLMan : public IDDNSURLMan, public ISingletonBase {
public:
    CDDNSURLMan();
    // A program folder with its configuration beside it (tests, tools).
    explicit CDDNSURLMan(const std::wstring& programFolder);
    explicit CDDNSURLMan(const ConfigFolders& folders);

    bool GetDDNSURL(std::wstring& url) override;
    virtual ~CDDNSURLMan() = default;

private:
    bool m_found = false;
    std::wstring m_url;
};
