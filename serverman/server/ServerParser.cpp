/*
 * Resolves server addresses on worker threads and brings each answer back to the interface thread
 * as a window message. ParseServer creates a request and a detached thread; RunRequest tries a
 * literal address, then DDNS, then a host lookup, and posts the request to the hidden window,
 * where OnParsed passes the result to the owner. Requests belong to m_pending, and the shared
 * ParserWindowRef tells late threads whether the manager still exists. ParserLock guards that
 * exchange, so a thread may touch its request only under the lock and after seeing a non-null
 * window.
 */
#include "serverman/server/ServerParser.h"

#include <curl/curl.h>

#include <cwchar>
#include <cwctype>
#include <mutex>
#include <thread>

#include "base/TextConv.h"
#include "platform/winmsg.h"
#include "platform/winsock.h"
#include "serverconn/ServerAddress.h"
#include "serverman/server/ServerManage.h"
#include "platform/lasting.h"

namespace ServerMan {

// Outlives the manager if threads are still running. The count starts at 1 for the manager and
// rises by one per thread; whoever drops it to zero deletes it. A null window means that the
// manager is gone and its requests are freed.
struct ParserWindowRef {
    HWND window = nullptr;
    uint32_t count = 1;
};

// Carries the question out and the answer back: address holds the text to resolve until a
// successful lookup replaces it with the result.
struct ServerParseRequest {
    uint32_t key = 0;
    bool success = false;
    std::wstring address;
    std::wstring prefix;
    uint16_t port = 0;
};

namespace {

// Guards every ParserWindowRef, the requests' fields while their threads run, and the class count.
std::mutex& ParserLock() {
    // A function-local static is initialised once even when several threads arrive together.
    static std::mutex lock;
    return lock;
}

// Counts live managers, so the window class is registered by the first and unregistered by the
// last.
uint32_t g_classRefs = 0;

const std::wstring& ParserClassName() {
    static zplat::Lasting<const std::wstring> name([] {
        wchar_t buffer[64];
        // Puts the address of WindowProc into the name, so two modules in one process that each
        // contain this code do not collide over one class.
        std::swprintf(
            buffer, 64, L"%llX serverman server parser",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&CServerParserManage::WindowProc)));
        return std::wstring(buffer);
    }());
    return *name;
}

constexpr size_t kDDNSBodyLimit = 256;
constexpr long kDDNSConnectTimeoutMs = 5000;
constexpr long kDDNSTimeoutMs = 10000;

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t length = size * count;
    // The inner min keeps the unsigned subtraction from wrapping below zero.
    size_t room = kDDNSBodyLimit - std::min(kDDNSBodyLimit, body->size());
    body->append(data, std::min(length, room));
    // Asking for more than the first 256 bytes ends the transfer.
    return body->size() >= kDDNSBodyLimit ? 0 : length;
}

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Admits only ASCII letters, digits, dots and hyphens, so a stray error page or a URL in a DDNS
// reply is not taken for a host.
bool IsHostText(const std::wstring& host) {
    if (host.empty() || host.size() > 253 || host.front() == L'.' || host.front() == L'-')
        return false;
    for (wchar_t c : host)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
              c == L'-'))
            return false;
    return true;
}

bool ParsePort(const std::wstring& text, uint16_t& port) {
    // Five digits give at most 99999, so value cannot overflow before the range test. Leading
    // zeros pass: "00080" is port 80.
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - L'0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// One request on its own thread: resolve, then post the answer unless the resolver is gone.
void RunRequest(ServerParseRequest* request, ParserWindowRef* ref) {
    WSADATA data{};
    bool started = WSAStartup(0x0202, &data) == 0;
    if (started) {
        std::wstring text;
        std::wstring prefix;
        bool alive = false;
        {
            // Copies the inputs under the lock so that the slow lookup below can run without it.
            // If the manager has gone, request is already freed and must not be read.
            std::lock_guard<std::mutex> guard(ParserLock());
            if (ref->window != nullptr) {
                alive = true;
                text = request->address;
                prefix = request->prefix;
                request->success = false;
            }
        }
        if (alive) {
            std::wstring result;
            uint16_t port = 0;
            try {
                // A literal address needs no network. Otherwise DDNS comes first, as only it can
                // supply a port, and the host lookup is the fallback.
                if (IsIPAddressText(text)) {
                    result = text;
                } else if (!QueryDDNS(prefix, text, result, port)) {
                    port = 0;
                    // Text that is not in canonical dotted form but still converts to an address
                    // is used as it stands when the lookup fails.
                    if (!GetHostAddressText(text, result) && IsIPAddressValue(text) != 0)
                        result = text;
                }
            } catch (...) {
                // An exception must not leave a detached thread, since that would end the process.
                // It counts as a failed lookup instead.
                result.clear();
            }
            std::lock_guard<std::mutex> guard(ParserLock());
            // The window is tested again because the manager may have been destroyed during the
            // lookup.
            if (ref->window != nullptr) {
                request->success = !result.empty();
                if (request->success) {
                    request->address = result;
                    request->port = port;
                }
            }
        }
        WSACleanup();
    }
    std::lock_guard<std::mutex> guard(ParserLock());
    // Gives up this thread's share. A count of 1 means that the manager has already dropped its
    // own, so there is nobody to tell. Otherwise the request is posted even after a failure, so
    // the item can schedule its retry. Posting under the lock keeps the window from being
    // destroyed in between.
    if (ref->count-- == 1)
        delete ref;
    else if (ref->window != nullptr)
        PostMessageW(ref->window, kServerParsedMessage, reinterpret_cast<WPARAM>(request), 0);
}

}  // namespace

bool IsIPNumberText(const std::wstring& text) {
    if (text.empty() || text.size() > 3)
        return false;
    wchar_t* end = nullptr;
    long value = std::wcstol(text.c_str(), &end, 10);
    // Converting back admits only the plain spelling: "7" passes, while "07", "+7" and "7x" all
    // parse as 7 but differ from "7".
    return value >= 0 && value <= 255 && std::to_wstring(value) == text;
}

bool IsDottedIPText(const std::wstring& text, int parts) {
    if (parts <= 1)
        return IsIPNumberText(text);
    size_t dot = text.find(L'.');
    if (dot == std::wstring::npos || dot + 1 == text.size())
        return false;
    return IsIPNumberText(text.substr(0, dot)) && IsDottedIPText(text.substr(dot + 1), parts - 1);
}

// The value 0 doubles as "no address", so callers compare with 0 and need no separate error
// result.
uint32_t IsIPAddressValue(const std::wstring& text) {
    if (text.empty())
        return 0;
    return ServerConn::GetIPFromString(WideToAnsi(text).c_str());
}

bool IsIPAddressText(const std::wstring& text) {
    return IsDottedIPText(text, 4) && IsIPAddressValue(text) != 0;
}

// Blocks during the lookup and leaves out untouched on failure.
bool GetHostAddressText(const std::wstring& name, std::wstring& out) {
    uint32_t ip = ServerConn::GetIPFromHostName(WideToAnsi(name).c_str());
    const char* dotted = ServerConn::GetIPString(ip);
    if (dotted == nullptr || *dotted == '\0')
        return false;
    out = AnsiToWide(dotted);
    return true;
}

bool ResolveServerAddress(const std::wstring& text, std::wstring& out) {
    if (IsIPAddressText(text)) {
        out = text;
        return true;
    }
    return GetHostAddressText(text, out);
}

bool IsDDNSURL(const std::wstring& url) {
    const auto startsWith = [&url](const std::wstring& scheme) {
        if (url.size() < scheme.size())
            return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            const wchar_t c = url[i];
            if ((c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c) != scheme[i])
                return false;
        }
        return true;
    };
    return startsWith(L"http://") || startsWith(L"https://");
}

bool ParseDDNSReply(const std::wstring& reply, std::wstring& host, uint16_t& port) {
    if (reply.size() < 4 || reply.compare(0, 3, L"200") != 0)
        return false;
    // The separator after the code must not be part of an address: "2001.2.3.4" is no answer.
    wchar_t separator = reply[3];
    if (std::iswalnum(separator) || separator == L'.' || separator == L'-' || separator == L':')
        return false;
    std::wstring rest = Trim(reply.substr(4));
    size_t colon = rest.rfind(L':');
    std::wstring hostText = Trim(rest.substr(0, colon));
    uint16_t portValue = 0;
    if (colon != std::wstring::npos && !ParsePort(Trim(rest.substr(colon + 1)), portValue))
        return false;
    if (!IsHostText(hostText))
        return false;
    // The outputs are written only once everything has passed, so a rejected reply leaves the
    // caller's values alone.
    host = hostText;
    port = portValue;
    return true;
}

bool QueryDDNS(const std::wstring& prefix, const std::wstring& name, std::wstring& host, uint16_t& port) {
    if (prefix.empty() || name.empty())
        return false;
    static std::once_flag once;
    // Global initialisation has to happen once, before the first handle, and several worker
    // threads may get here together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    std::string narrowName = WideToAnsi(name);
    // Escaping keeps characters such as "/" or "&" in the name from changing the structure of the
    // URL.
    char* escaped = curl_easy_escape(curl, narrowName.c_str(), static_cast<int>(narrowName.size()));
    if (escaped == nullptr) {
        curl_easy_cleanup(curl);
        return false;
    }
    std::string url = WideToAnsi(prefix) + escaped;
    curl_free(escaped);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ServerMan");
    // Keeps libcurl from using signals for time-outs, which is unsuitable in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kDDNSConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kDDNSTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // A write error is accepted because CollectBody causes it on purpose at the size limit; the
    // bytes gathered so far are still parsed.
    if ((code != CURLE_OK && code != CURLE_WRITE_ERROR) || body.empty())
        return false;
    body = body.c_str();  // the text ends at its first zero byte
    std::wstring parsedHost;
    uint16_t parsedPort = 0;
    if (!ParseDDNSReply(AnsiToWide(body), parsedHost, parsedPort) || parsedHost.empty())
        return false;
    host = parsedHost;
    port = parsedPort;
    return true;
}

CServerParserManage::CServerParserManage(CServerManage* owner) : m_owner(owner) {
    {
        std::lock_guard<std::mutex> guard(ParserLock());
        if (++g_classRefs == 1) {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &CServerParserManage::WindowProc;
            windowClass.lpszClassName = ParserClassName().c_str();
            RegisterClassW(&windowClass);
        }
    }
    m_window = CreateWindowExW(0, ParserClassName().c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    // Messages sent during creation arrive before this pointer is set, and WindowProc gives those
    // to the default handler.
    if (m_window != nullptr)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_ref = new ParserWindowRef{m_window, 1};
}

// Runs under the lock so that no thread can be halfway through using the window or a request while
// they are taken away.
CServerParserManage::~CServerParserManage() {
    std::lock_guard<std::mutex> guard(ParserLock());
    if (m_window != nullptr) {
        // Cleared before DestroyWindow, which calls WindowProc directly; no message then reaches
        // the half-destroyed object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    m_ref->window = nullptr;
    if (--m_ref->count == 0)
        delete m_ref;
    // Covers requests still being resolved and those whose posted message was never handled.
    // Running threads see the null window and leave them alone.
    for (ServerParseRequest* request : m_pending)
        delete request;
    m_pending.clear();
    if (--g_classRefs == 0)
        UnregisterClassW(ParserClassName().c_str(), nullptr);
}

bool CServerParserManage::ParseServer(uint32_t key, const std::wstring& address) {
    if (m_window == nullptr)
        return false;
    auto* request = new ServerParseRequest{key, false, address, m_prefix, 0};
    {
        std::lock_guard<std::mutex> guard(ParserLock());
        // Counted and recorded before the thread starts, since a fast thread could otherwise
        // finish first and drop a share that was never added.
        ++m_ref->count;
        m_pending.insert(request);
    }
    try {
        std::thread(RunRequest, request, m_ref).detach();
    } catch (...) {
        // No thread exists to give back its share or post an answer, so both steps are undone here
        // and the caller learns of the failure at once.
        std::lock_guard<std::mutex> guard(ParserLock());
        --m_ref->count;
        m_pending.erase(request);
        delete request;
        return false;
    }
    return true;
}

bool CServerParserManage::SetDDNSURL(const wchar_t* prefix) {
    // Each request copies the prefix when it is created, so a change affects later lookups only.
    m_prefix = prefix == nullptr ? L"" : prefix;
    return true;
}

LRESULT CALLBACK CServerParserManage::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CServerParserManage*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || message != kServerParsedMessage)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    self->OnParsed(reinterpret_cast<ServerParseRequest*>(wParam));
    return 0;
}

void CServerParserManage::OnParsed(ServerParseRequest* request) {
    // Only a request still in the set is used, so the pointer from the message is never followed
    // unless this object owns it.
    if (m_pending.erase(request) == 0)
        return;
    // The fields are copied out and the request is freed before the owner is called, so nothing
    // here is touched after a callback that may change the server tables.
    uint32_t key = request->key;
    bool success = request->success;
    std::wstring address = success ? request->address : std::wstring();
    uint16_t port = success ? request->port : 0;
    delete request;
    m_owner->OnServerParsed(key, success, address, port);
}

}  // namespace ServerMan
