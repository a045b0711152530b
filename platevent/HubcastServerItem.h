#pragma once
// One logged-in client on the server: pushes serial additions and removals in paced batches,
// answers event requests and passes the events up, and reports when the connection drops.
#include <map>
#include <string>

#include "network/NetworkInterface.h"
#include "platevent/HubcastMessages.h"

namespace hubcast {

class HubcastServerItemSink {
public:
    virtual int OnItemEvent(uint32_t clientId, int eventCode, const std::string& serial,
                            const std::string& text) = 0;
    // The session is destroyed by the receiver; the caller touches nothing of itself afterwards.
    virtual void OnItemClosed(uint32_t clientId) = 0;

protected:
    ~HubcastServerItemSink() = default;
};

class HubcastServerItem : public INetConnectionSink, public INetTimerSink {
public:
    static constexpr uint32_t kFlushMs = 100;
    static constexpr int kBatch = 50;

    HubcastServerItem(HubcastServerItemSink* owner, uint32_t clientId, INetConnection* con,
                      HubcastBuffer& body, HubcastBuffer& message);
    ~HubcastServerItem() override;
    HubcastServerItem(const HubcastServerItem&) = delete;
    HubcastServerItem& operator=(const HubcastServerItem&) = delete;

    void AddSerial(const std::string& serial, const std::string& text);
    void DelSerial(const std::string& serial);

    void OnConnect(int, INetConnection*) override {}
    void OnDisconnect(int reason, INetConnection* con) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* con) override;

    void OnTimer(int arg, INetTimer* timer) override;

private:
    void StartFlush();
    void Flush();

    HubcastServerItemSink* m_pOwner;
    uint32_t m_ClientId;
    INetConnection* m_pCon;
    HubcastBuffer& m_Body;
    HubcastBuffer& m_Message;
    INetTimer* m_pFlushTimer = nullptr;
    std::map<std::string, std::string> m_AddQueue;
    std::map<std::string, std::string> m_DelQueue;
};

}  // namespace hubcast
