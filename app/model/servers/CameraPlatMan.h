#pragma once
// The platform-event service of the platform-event library: outside platforms log in to the event
// server, receive the serials of our cameras and send camera events by serial. This keeps the
// library's serial list in step with the cameras, the table of logged-in platforms and the server
// state, and hands the library's reports to one sink, the camera kernel.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "app/config/RegisterMan.h"
#include "platevent/IPlatEvent.h"
#include "platform/wintypes.h"

// What the event server reports, as the camera kernel takes it. Texts live only for the call.
class ICameraPlatManSink {
public:
    virtual int OnPlatStatus(int state) = 0;
    virtual int OnPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) = 0;
    virtual int OnPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) = 0;
    virtual int OnPlatEvent(uint32_t eventCode, const wchar_t* serial, const wchar_t* text) = 0;

protected:
    ~ICameraPlatManSink() = default;
};

class CCameraPlatMan : public ISingletonBase, public IPlatEventServerSink {
public:
    // Binds the library "libHubcast.so" of the program folder; without it the service is off.
    CCameraPlatMan();
    // Binds a library object the caller already has (null: no service).
    explicit CCameraPlatMan(IPlatEvent* library);
    virtual ~CCameraPlatMan();
    CCameraPlatMan(const CCameraPlatMan&) = delete;
    CCameraPlatMan& operator=(const CCameraPlatMan&) = delete;

    int OnServerState(IPlatEventServer* server, int state) override;
    int OnClientLogin(IPlatEventServer* server, int clientId, uint32_t ip, int port,
                      const char* name) override;
    int OnClientLogout(IPlatEventServer* server, int clientId) override;
    int OnClientEvent(IPlatEventServer* server, int clientId, int eventCode, const char* serial,
                      const char* text) override;

    void SetSink(ICameraPlatManSink* sink) { m_sink = sink; }
    // A non-zero port (re)starts the event server on it, 0 stops it.
    void Listen(uint16_t port);
    void AddCamera(uint32_t camera, const std::wstring& serial, const std::wstring& name);
    void RemoveCamera(uint32_t camera, const std::wstring& serial);
    int GetState() const { return m_state; }
    int GetLoginCount() const { return static_cast<int>(m_logins.size()); }

private:
    struct LoginInfo {
        uint32_t address = 0;
        uint16_t port = 0;
        std::wstring name;
    };
    void Bind(IPlatEvent* library);

    ICameraPlatManSink* m_sink = nullptr;
    HMODULE m_module = nullptr;
    IPlatEvent* m_library = nullptr;
    IPlatEventServer* m_server = nullptr;
    int m_state = 0;
    std::map<uint32_t, LoginInfo> m_logins;
    std::map<std::wstring, std::set<uint32_t>> m_serials;
};
