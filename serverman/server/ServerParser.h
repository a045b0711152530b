#pragma once
// Turning a server's address text into a dotted IPv4 text (and, for DDNS names, a port) without
// blocking the interface thread: one worker thread per request, the answer posted back to a hidden
// window. Also the small address-text helpers and the DDNS query over HTTP.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/wintypes.h"

namespace ServerMan {

class CServerManage;

bool IsIPNumberText(const std::wstring& text);
bool IsDottedIPText(const std::wstring& text, int parts);
uint32_t IsIPAddressValue(const std::wstring& text);
// Four canonical decimal parts, neither all zeros nor all ones.
bool IsIPAddressText(const std::wstring& text);
bool GetHostAddressText(const std::wstring& name, std::wstring& out);
// Blocks during a name lookup.
bool ResolveServerAddress(const std::wstring& text, std::wstring& out);

// A DDNS answer is "200", one separator, then "host" or "host:port". The host is trimmed and must
// be a host name or address; a port must be 1 to 65535. Anything else is no answer, so that the
// ordinary lookup decides.
bool ParseDDNSReply(const std::wstring& reply, std::wstring& host, uint16_t& port);
// Only web addresses (http:// or https://, any letter case) may become the DDNS prefix: the
// tree fetches whatever it names.
bool IsDDNSURL(const std::wstring& url);
// Asks the service behind `prefix` (the name is appended percent-encoded); the body read is
// bounded and the transfer has time-outs.
bool QueryDDNS(const std::wstring& prefix, const std::wstring& name, std::wstring& host, uint16_t& port);

// Answers go to this message of the resolver's window.
constexpr UINT kServerParsedMessage = WM_APP + 1;

struct ParserWindowRef;
struct ServerParseRequest;

class CServerParserManage {
public:
    explicit CServerParserManage(CServerManage* owner);
    virtual ~CServerParserManage();
    CServerParserManage(const CServerParserManage&) = delete;
    CServerParserManage& operator=(const CServerParserManage&) = delete;

    // True when a lookup thread started; the answer arrives later through the owner's
    // OnServerParsed, never from inside this call.
    bool ParseServer(uint32_t key, const std::wstring& address);
    bool SetDDNSURL(const wchar_t* prefix);
    const std::wstring& GetDDNSURL() const { return m_prefix; }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void OnParsed(ServerParseRequest* request);

    HWND m_window = nullptr;
    ParserWindowRef* m_ref = nullptr;
    std::set<ServerParseRequest*> m_pending;
    CServerManage* m_owner;
    std::wstring m_prefix;
};

}  // namespace ServerMan
