#pragma once
// The directory-server list. Only what the display names use is declared so far.
#include <string>

class IServerConfigMan {
public:
    // The name of the list entry for that host; empty when the host is not listed.
    virtual std::wstring GetServerConfigNameByUrl(const std::wstring& host) = 0;

protected:
    ~IServerConfigMan() = default;
};
