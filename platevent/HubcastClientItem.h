#pragma once
// One session of the client to an event server: opens a TCP and a UDP media connection at once,
// authenticates each, keeps the first that logs in, reconnects after failures, follows the
// server's serial list and sends the host's events for those serials.
#include <set>
#include <string>

#include "network/NetworkInterface.h"
#include "platevent/HubcastMessages.h"

namespace hubcast {

class HubcastClientItemSink {
public:
    virtual void OnItemState(int handle, int state) = 0;
    virtual void OnItemAddSerial(int handle, const std::string& serial, const std::string& text) = 0;
    virtual void OnItemDelSerial(int handle, const std::string& serial) = 0;

protected:
    ~HubcastClientItemSink() = default;
};

class HubcastClientItem : public INetConnectionSink, public INetTimerSink {
public:
    static constexpr uint32_t kQuickRetryMs = 100;
    static constexpr uint32_t kSlowRetryMs = 30000;
    static constexpr uint32_t kResultWaitMs = 10000;

    // Slot states.
    enum SlotState {
        kEmpty = 0,
        kNoConnection = 1,
        kConnecting = 2,
        kRequestSent = 3,
        kChallenged = 4,
        kResultSent = 5,
        kFailed = 6,
        kAuthenticated = 7,
        kDropped = 8,
    };

    HubcastClientItem(HubcastClientItemSink* owner, int handle, uint32_t ip, uint16_t port, std::string name,
                      HubcastBuffer& body, HubcastBuffer& message);
    ~HubcastClientItem() override;
    HubcastClientItem(const HubcastClientItem&) = delete;
    HubcastClientItem& operator=(const HubcastClientItem&) = delete;

    // 1 sent; -1 not logged in; 0 a serial the server never added; -2 could not be encoded.
    int SendEvent(int eventCode, const std::string& serial, const std::string& text);
    int Reconnect();
    // The instance's one-second check: sends at most one challenge result per session and tick.
    void CheckSlots();

    int State() const { return m_State; }
    int SlotStateOf(int slot) const { return m_Slots[slot].state; }

    void OnConnect(int result, INetConnection* con) override;
    void OnDisconnect(int reason, INetConnection* con) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* con) override;

    void OnTimer(int arg, INetTimer* timer) override;

private:
    struct Slot {
        INetConnection* con = nullptr;
        int state = kEmpty;
        uint32_t resultTick = 0;
        uint32_t clientId = 0;
        Bytes16 challenge{};
    };

    Slot* SlotOf(INetConnection* con);
    Slot* AuthenticatedSlot();
    // The slot's connection is given up and its login data forgotten; the state is the caller's.
    void ClearSlot(Slot& slot, int state);
    void FailSlot(Slot& slot);
    void UpdateState();
    void ScheduleRetry(uint32_t ms);
    void KeepAuthenticated();
    void OpenConnections();
    void OnChallenge(Slot& slot, const PE_Command_Header& header);
    void OnAuthenticateResult(Slot& slot, const PE_Command_Header& header);
    void OnAddSerial(INetConnection* con, const PE_Command_Header& header);
    void OnDelSerial(const PE_Command_Header& header);

    HubcastClientItemSink* m_pOwner;
    int m_Handle;
    INetTimer* m_pRetryTimer = nullptr;
    uint32_t m_RetryPeriod = 0;
    Slot m_Slots[2];
    int m_State = 0;
    uint32_t m_Ip;
    uint16_t m_Port;
    std::string m_Name;
    HubcastBuffer& m_Body;
    HubcastBuffer& m_Message;
    std::set<std::string> m_Serials;
};

}  // namespace hubcast
