/*
 * Sends one client its serial changes and answers the frames it sends back. Additions and removals
 * wait in two queues, and a timer sends them in batches until both are empty. Received events are
 * answered first and then passed to the owner. The flush and the replies encode through the same
 * two buffers, held here by reference.
 */
#include "platevent/HubcastServerItem.h"

#include "platevent/HubcastNet.h"

namespace hubcast {

HubcastServerItem::HubcastServerItem(HubcastServerItemSink* owner, uint32_t clientId, INetConnection* con,
                                     HubcastBuffer& body, HubcastBuffer& message)
    : m_pOwner(owner), m_ClientId(clientId), m_pCon(con), m_Body(body), m_Message(message) {
    m_pCon->SetSink(this);
}

// The owner is cleared first, so a callback arriving while the connection and timer are dropped
// cannot reach it.
HubcastServerItem::~HubcastServerItem() {
    m_pOwner = nullptr;
    m_ClientId = 0;
    DropConnection(m_pCon);
    DropTimer(m_pFlushTimer);
}

void HubcastServerItem::AddSerial(const std::string& serial, const std::string& text) {
    if (serial.empty()) {
        return;
    }
    // A serial sits in at most one queue, so the latest request wins: removing A and then adding
    // it before a flush sends only the addition.
    m_DelQueue.erase(serial);
    m_AddQueue.emplace(serial, text);  // an addition already queued keeps its first text
    StartFlush();
}

void HubcastServerItem::DelSerial(const std::string& serial) {
    if (serial.empty()) {
        return;
    }
    // The removal is queued even when it cancels a waiting addition, since an earlier addition may
    // already have been sent.
    m_AddQueue.erase(serial);
    m_DelQueue.emplace(serial, std::string());
    StartFlush();
}

// One timer serves both queues. If creating it fails, the entries stay queued and the next change
// tries again.
void HubcastServerItem::StartFlush() {
    if (m_pFlushTimer) {
        return;
    }
    m_pFlushTimer = CreateNetTimer(this);
    if (m_pFlushTimer) {
        m_pFlushTimer->Schedule(kFlushMs, 0);
    }
}

void HubcastServerItem::OnTimer(int, INetTimer*) {
    Flush();
}

// Each tick sends up to 50 removals, then up to 50 additions, in key order. With 120 additions
// waiting, three ticks send 50, 50 and 20, and the third drops the timer.
void HubcastServerItem::Flush() {
    if (!m_pCon) {
        m_AddQueue.clear();
        m_DelQueue.clear();
        DropTimer(m_pFlushTimer);
        return;
    }
    for (int i = 0; i < kBatch && !m_DelQueue.empty(); ++i) {
        PE_Command_Delserial_Request request;
        Clear(request);
        request.Serial = m_DelQueue.begin()->first;
        m_DelQueue.erase(m_DelQueue.begin());
        if (SendMessage(m_pCon, m_Body, m_Message, request)) {
            Trace("ServerItem:PE_Command_Delserial_Request send");
        }
    }
    for (int i = 0; i < kBatch && !m_AddQueue.empty(); ++i) {
        PE_Command_Addserial_Request request;
        Clear(request);
        request.Serial = m_AddQueue.begin()->first;
        request.Text = m_AddQueue.begin()->second;
        m_AddQueue.erase(m_AddQueue.begin());
        if (SendMessage(m_pCon, m_Body, m_Message, request)) {
            Trace("ServerItem:PE_Command_Addserial_Request send");
        }
    }
    if (m_AddQueue.empty() && m_DelQueue.empty()) {
        DropTimer(m_pFlushTimer);
    }
}

int HubcastServerItem::OnReceiveReliable(const uint8_t* data, int length, INetConnection* con) {
    PE_Command_Header header;
    if (!ReadHeader(data, length, header)) {
        Trace("ClientItem:PE_Command_Header Error");
        return 0;
    }
    const ReplyTo reply{header.Sequence, header.Tag, PE_Status_Ok};
    switch (header.Command) {
        case PE_Command_Event_Request::kCommand: {
            Trace("ServerItem:PE_Command_Event_Request recv");
            PE_Command_Event_Request request;
            Clear(request);
            const bool decoded = ReadBody(header, request);
            PE_Command_Event_Result result;
            Clear(result);
            ReplyTo answer = reply;
            answer.Status = decoded ? PE_Status_Ok : PE_Status_ShortBody;
            // The answer goes out before the owner sees the event, so its status tells only
            // whether the body decoded, not what the owner made of it.
            const std::optional<int> sent = SendMessage(con, m_Body, m_Message, result, answer);
            Trace("ServerItem:PE_Command_Event_Result send");
            if (decoded && m_pOwner) {
                m_pOwner->OnItemEvent(m_ClientId, int(request.EventCode), request.Serial, request.Text);
            }
            return sent.value_or(0);
        }
        // A report gets no reply; answering it with another could keep both ends reporting to each
        // other.
        case PE_Command_Wrongcommand_Report::kCommand:
            Trace("ServerItem:PE_Command_Wrongcommand_Report recv");
            return 0;
        case PE_Command_Addserial_Result::kCommand:
            Trace("ServerItem:PE_Command_Addserial_Result recv");
            return 0;
        case PE_Command_Delserial_Result::kCommand:
            Trace("ServerItem:PE_Command_Delserial_Result recv");
            return 0;
        default: {
            PE_Command_Wrongcommand_Report report;
            Clear(report);
            report.Command = header.Command;
            SendMessage(con, m_Body, m_Message, report);
            Trace("ServerItem:PE_Command_Wrongcommand_Report send");
            return 1;
        }
    }
}

// With the owner already cleared by the destructor, a disconnect during teardown is not reported.
void HubcastServerItem::OnDisconnect(int, INetConnection*) {
    DropConnection(m_pCon);
    if (m_pOwner) {
        m_pOwner->OnItemClosed(m_ClientId);  // destroys this session
    }
}

}  // namespace hubcast
