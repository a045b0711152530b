#pragma once
// The client instance: the host's sessions to event servers, the one-second check that paces
// challenge results, and the client callbacks.
#include <map>
#include <memory>
#include <string>

#include "platevent/HubcastClientItem.h"
#include "platevent/HubcastInst.h"
#include "platevent/HubcastRegistry.h"

namespace hubcast {

class HubcastClientImp : public HubcastClientInst, public HubcastClientItemSink, public INetTimerSink {
public:
    static constexpr uint32_t kCheckMs = 1000;

    HubcastClientImp();
    ~HubcastClientImp() override;

    int Start() override { return 1; }
    int Stop() override;
    int Register(PlatEventCallback callback, void* context, int kind) override;
    int Connect(uint32_t ip, uint16_t port, const char* name) override;
    int Disconnect(int handle) override;
    int Reconnect(int handle) override;
    // With handle 0: the number of sessions the event was sent on.
    int Event(int handle, int eventCode, const char* serial, const char* text) override;

    void OnItemState(int handle, int state) override;
    void OnItemAddSerial(int handle, const std::string& serial, const std::string& text) override;
    void OnItemDelSerial(int handle, const std::string& serial) override;

    void OnTimer(int arg, INetTimer* timer) override;

    // For tests: the session of a handle, or null.
    HubcastClientItem* Item(int handle);
    bool HasCheckTimer() const { return m_pCheckTimer != nullptr; }

private:
    struct Session {
        int handle = 0;
        uint32_t ip = 0;
        uint16_t port = 0;
        std::string name;
        std::unique_ptr<HubcastClientItem> item;
    };

    void UpdateCheckTimer();

    int m_NextHandle = 1;
    CallbackRegistry m_Registry;
    std::map<int, Session> m_Sessions;
    INetTimer* m_pCheckTimer = nullptr;
    HubcastBuffer m_Body{kBodyBufferSize};
    HubcastBuffer m_Message{kMessageBufferSize};
};

}  // namespace hubcast
