#pragma once
// Lets an installation replace the DDNS query address by a line "DDNSURL=<address>" in
// "DDNSURL.ini" of the configuration folder inside the program's folder. Read once, at construction.
#include <string>

#include "app/config/RegisterMan.h"

class IDDNSURLMan {
public:
    // False (output untouched) when the file named no address.
    virtual bool GetDDNSURL(std::wstring& url) = 0;
};

class CDDNSURLMan : public IDDNSURLMan, public ISingletonBase {
public:
    CDDNSURLMan();
    // The same with another program folder (tests, tools).
    explicit CDDNSURLMan(const std::wstring& programFolder);

    bool GetDDNSURL(std::wstring& url) override;
    virtual ~CDDNSURLMan() = default;

private:
    bool m_found = false;
    std::wstring m_url;
};
