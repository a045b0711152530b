/*
 * Runs one session as a small state machine over two slots, TCP in slot 0 and UDP in slot 1. The
 * retry timer opens both; each connection then sends a login request, stores the challenge it
 * gets, and waits for the owner's periodic CheckSlots to answer it. The first slot to be accepted
 * stays and the other is closed. Serials pushed by the server are collected in a set, which
 * decides what the host hears and which events may be sent. The slot states are folded into one
 * session state, reported to the owner only when it changes.
 */
#include "platevent/HubcastClientItem.h"

#include "platevent/HubcastAuth.h"
#include "platevent/HubcastNet.h"
#include "platform/clock.h"

namespace hubcast {

namespace {

constexpr int kTcpConnectMode = 2;
constexpr int kUdpConnectMode = 1;

}  // namespace

HubcastClientItem::HubcastClientItem(HubcastClientItemSink* owner, int handle, uint32_t ip, uint16_t port,
                                     std::string name, HubcastBuffer& body, HubcastBuffer& message)
    : m_pOwner(owner),
      m_Handle(handle),
      m_Ip(ip),
      m_Port(port),
      m_Name(std::move(name)),
      m_Body(body),
      m_Message(message) {
    // Nothing is opened yet: the first attempt comes from the timer, so the host has its handle
    // before any state is reported.
    ScheduleRetry(kQuickRetryMs);
}

HubcastClientItem::~HubcastClientItem() {
    // Cleared first, so that nothing that happens while the connections go down can reach the
    // owner.
    m_pOwner = nullptr;
    for (Slot& slot : m_Slots) {
        DropConnection(slot.con);
    }
    DropTimer(m_pRetryTimer);
    m_Serials.clear();
}

// Null means that the session no longer holds this connection. A null argument matches nothing,
// even though unused slots hold null too.
HubcastClientItem::Slot* HubcastClientItem::SlotOf(INetConnection* con) {
    for (Slot& slot : m_Slots) {
        if (con && slot.con == con) {
            return &slot;
        }
    }
    return nullptr;
}

HubcastClientItem::Slot* HubcastClientItem::AuthenticatedSlot() {
    for (Slot& slot : m_Slots) {
        if (slot.con && slot.state == kAuthenticated) {
            return &slot;
        }
    }
    return nullptr;
}

// Reports nothing itself; the new state reaches the owner with the next UpdateState, at the latest
// from CheckSlots.
void HubcastClientItem::ClearSlot(Slot& slot, int state) {
    DropConnection(slot.con);
    slot.state = state;
    slot.resultTick = 0;
    slot.clientId = 0;
    slot.challenge = {};
}

void HubcastClientItem::FailSlot(Slot& slot) {
    ClearSlot(slot, kFailed);
    ScheduleRetry(kSlowRetryMs);
}

// Folds both slots into one number, the most advanced live connection first and the reasons for
// having none after that. A failed slot 0 beside a connecting slot 1 gives 2; one dropped and one
// never connected give 8. Challenged and result-sent slots both count as 3, so 4 and 5 are never
// reported.
void HubcastClientItem::UpdateState() {
    auto withConnection = [this](std::initializer_list<int> states) {
        for (const Slot& slot : m_Slots) {
            for (int s : states) {
                if (slot.con && slot.state == s) {
                    return true;
                }
            }
        }
        return false;
    };
    auto any = [this](int state) { return m_Slots[0].state == state || m_Slots[1].state == state; };
    int state = 0;
    if (withConnection({kAuthenticated})) {
        state = 7;
    } else if (withConnection({kRequestSent, kChallenged, kResultSent})) {
        state = 3;
    } else if (withConnection({kConnecting})) {
        state = 2;
    } else if (any(kDropped)) {
        state = 8;
    } else if (any(kFailed)) {
        state = 6;
    } else if (any(kNoConnection)) {
        state = 1;
    }
    if (state != m_State) {
        // Stored before the call, so that a callback which comes back into this session already
        // sees the new state.
        m_State = state;
        if (m_pOwner) {
            m_pOwner->OnItemState(m_Handle, state);
        }
    }
}

// Arms the retry timer only when neither slot has a connection. While one is left, a pending retry
// is cancelled instead and an authenticated slot, if there is one, displaces the other.
void HubcastClientItem::ScheduleRetry(uint32_t ms) {
    if (ms == 0) {
        ms = 1;
    }
    // A shorter wait replaces a longer one, never the reverse: a request for 100 ms cuts a pending
    // 30000 short, while a request for 30000 leaves a pending 100 running.
    if (m_pRetryTimer && m_RetryPeriod > ms) {
        DropTimer(m_pRetryTimer);
        m_RetryPeriod = 0;
    }
    if (!m_Slots[0].con && !m_Slots[1].con) {
        if (!m_pRetryTimer) {
            m_pRetryTimer = CreateNetTimer(this);
            if (m_pRetryTimer) {
                m_pRetryTimer->Schedule(ms, 0);
                m_RetryPeriod = ms;
            }
        }
        return;
    }
    DropTimer(m_pRetryTimer);
    m_RetryPeriod = 0;
    KeepAuthenticated();
}

void HubcastClientItem::KeepAuthenticated() {
    for (int i = 0; i < 2; ++i) {
        if (m_Slots[i].con && m_Slots[i].state == kAuthenticated) {
            // The loser becomes kEmpty rather than dropped or failed, so it has no part in the
            // session state later on.
            ClearSlot(m_Slots[1 - i], kEmpty);
            UpdateState();
            return;
        }
    }
}

void HubcastClientItem::OnTimer(int, INetTimer*) {
    // The retry timer acts once.
    DropTimer(m_pRetryTimer);
    m_RetryPeriod = 0;
    if (m_Slots[0].con || m_Slots[1].con) {
        return;
    }
    OpenConnections();
}

void HubcastClientItem::OpenConnections() {
    struct Way {
        INetConnection* (*make)(INetConnectionSink*);
        int mode;
    };
    const Way ways[2] = {
        {CreateTcpMediaCon, kTcpConnectMode},
        {[](INetConnectionSink* sink) { return CreateUdpMediaCon(sink, nullptr); }, kUdpConnectMode}};
    for (int i = 0; i < 2; ++i) {
        Slot& slot = m_Slots[i];
        slot.con = ways[i].make(this);
        // A nonzero result means the attempt did not even start; the slot then counts as having no
        // connection, and the other way is still tried.
        if (slot.con && slot.con->Connect(m_Ip, m_Port, ways[i].mode, 0) != 0) {
            DropConnection(slot.con);
        }
        slot.state = slot.con ? kConnecting : kNoConnection;
        slot.clientId = 0;
        slot.challenge = {};
    }
    UpdateState();
}

void HubcastClientItem::OnConnect(int result, INetConnection* con) {
    Slot* slot = SlotOf(con);
    if (result != 0) {
        if (slot) {
            ClearSlot(*slot, kNoConnection);
        } else {
            DropConnection(con);
        }
    } else if (slot) {
        PE_Command_Authenticate_Request request;
        Clear(request);
        request.Name = m_Name;
        request.Version = kProtocolVersion;
        if (SendMessage(slot->con, m_Body, m_Message, request)) {
            Trace("ClientItem:PE_Command_Authenticate_Request send");
            slot->state = kRequestSent;
        } else {
            ClearSlot(*slot, kFailed);
        }
    }
    // Runs after success as well: the live connection then only cancels a pending retry. After a
    // failure the slow wait starts once the other slot is down too.
    ScheduleRetry(kSlowRetryMs);
}

void HubcastClientItem::OnDisconnect(int, INetConnection* con) {
    if (Slot* slot = SlotOf(con)) {
        // A connection lost while still connecting never came up, so it is not counted as dropped.
        // The old state is read before ClearSlot overwrites it.
        ClearSlot(*slot, slot->state == kConnecting ? kNoConnection : kDropped);
    } else {
        DropConnection(con);
    }
    ScheduleRetry(kQuickRetryMs);
}

// Login messages count only in the state that waits for them, so a repeated or early one is traced
// and otherwise ignored.
int HubcastClientItem::OnReceiveReliable(const uint8_t* data, int length, INetConnection* con) {
    PE_Command_Header header;
    if (!ReadHeader(data, length, header)) {
        Trace("ClientItem:PE_Command_Header Error");
        return 0;
    }
    Slot* slot = SlotOf(con);
    switch (header.Command) {
        case PE_Command_Challenge_Request::kCommand:
            Trace("ClientItem:PE_Command_Challenge_Request recv");
            if (slot && slot->state == kRequestSent) {
                OnChallenge(*slot, header);
            }
            break;
        case PE_Command_Authenticate_Result::kCommand:
            Trace("ClientItem:PE_Command_Authenticate_Result recv");
            if (slot && slot->state == kResultSent) {
                OnAuthenticateResult(*slot, header);
            }
            break;
        case PE_Command_Event_Result::kCommand:
            Trace("ClientItem:PE_Command_Event_Result recv");
            break;
        case PE_Command_Addserial_Request::kCommand:
            Trace("ClientItem:PE_Command_Addserial_Request recv");
            // Serial pushes count only from the server this session logged in to.
            if (slot && slot == AuthenticatedSlot()) {
                OnAddSerial(con, header);
            }
            break;
        case PE_Command_Delserial_Request::kCommand:
            Trace("ClientItem:PE_Command_Delserial_Request recv");
            if (slot && slot == AuthenticatedSlot()) {
                OnDelSerial(header);
            }
            break;
        default:
            break;
    }
    return 0;
}

void HubcastClientItem::OnChallenge(Slot& slot, const PE_Command_Header& header) {
    PE_Command_Challenge_Request challenge;
    Clear(challenge);
    if (header.Status != PE_Status_Ok || !ReadBody(header, challenge) || challenge.Mode != kChallengeMode) {
        FailSlot(slot);
        return;
    }
    slot.clientId = challenge.ClientId;
    slot.challenge = challenge.Challenge;
    // Only stored here; CheckSlots sends the answer, which lets it pace the two slots against each
    // other.
    slot.state = kChallenged;
    UpdateState();
}

void HubcastClientItem::OnAuthenticateResult(Slot& slot, const PE_Command_Header& header) {
    PE_Command_Authenticate_Result result;
    Clear(result);
    // The client id must be the one that came with the challenge on this same connection.
    if (header.Status != PE_Status_Ok || !ReadBody(header, result) || result.ClientId != slot.clientId) {
        FailSlot(slot);
        return;
    }
    // Must be set before the call below, which looks for an authenticated slot to keep.
    slot.state = kAuthenticated;
    ScheduleRetry(kSlowRetryMs);  // closes the other connection and reports 7
}

void HubcastClientItem::OnAddSerial(INetConnection* con, const PE_Command_Header& header) {
    PE_Command_Addserial_Request request;
    Clear(request);
    const bool decoded = ReadBody(header, request);
    PE_Command_Addserial_Result reply;
    Clear(reply);
    // The reply goes out even when the body could not be read, with a status that says so, and
    // carries the request's sequence and tag.
    SendMessage(con, m_Body, m_Message, reply,
                ReplyTo{header.Sequence, header.Tag, decoded ? PE_Status_Ok : PE_Status_ShortBody});
    Trace("ClientItem:PE_Command_Addserial_Result send");
    // A serial already in the set is acknowledged but not reported again, which also holds after a
    // reconnect, as the set is kept. The host is told last because its callback may close this
    // session.
    if (decoded && m_Serials.insert(request.Serial).second && m_pOwner) {
        m_pOwner->OnItemAddSerial(m_Handle, request.Serial, request.Text);
    }
}

void HubcastClientItem::OnDelSerial(const PE_Command_Header& header) {
    PE_Command_Delserial_Request request;
    Clear(request);
    const bool decoded = ReadBody(header, request);
    PE_Command_Delserial_Result reply;
    Clear(reply);
    // The slot cannot be null here: the caller has just checked that the message came in on it.
    SendMessage(AuthenticatedSlot()->con, m_Body, m_Message, reply,
                ReplyTo{header.Sequence, header.Tag, decoded ? PE_Status_Ok : PE_Status_ShortBody});
    Trace("ClientItem:PE_Command_Delserial_Result send");
    // Only a serial that was in the set is reported as removed.
    if (decoded && m_Serials.erase(request.Serial) && m_pOwner) {
        m_pOwner->OnItemDelSerial(m_Handle, request.Serial);
    }
}

// Slot 0 goes first. Once its result is sent, slot 1 is held back until that result is 10 seconds
// old: sent at tick 5000, it frees slot 1 from tick 15000 on. A slot still connecting or awaiting
// its challenge holds nothing back.
void HubcastClientItem::CheckSlots() {
    const uint32_t now = GetTickCount();
    for (Slot& slot : m_Slots) {
        if (!slot.con) {
            continue;
        }
        if (slot.state == kAuthenticated) {
            break;
        }
        if (slot.state == kResultSent) {
            // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFF00 to 0x100
            // gives 512 ms.
            if (now - slot.resultTick < kResultWaitMs) {
                break;
            }
            continue;
        }
        if (slot.state == kChallenged) {
            PE_Command_Challenge_Result result;
            Clear(result);
            result.ClientId = slot.clientId;
            result.Digest = ChallengeDigest(slot.challenge, SharedMark());
            if (SendMessage(slot.con, m_Body, m_Message, result)) {
                Trace("ClientItem:PE_Command_Challenge_Result send");
                slot.state = kResultSent;
                slot.resultTick = now;
                break;
            }
            // After a failed send the loop goes on, so the other slot may still answer in this
            // same tick.
            FailSlot(slot);
        }
    }
    UpdateState();
}

int HubcastClientItem::SendEvent(int eventCode, const std::string& serial, const std::string& text) {
    if (m_State != 7) {
        return -1;
    }
    if (!m_Serials.count(serial)) {
        return 0;
    }
    // The session state can lag behind the slots, as a lost connection does not update it at once;
    // hence this second check.
    Slot* slot = AuthenticatedSlot();
    if (!slot) {
        return -1;
    }
    PE_Command_Event_Request request;
    Clear(request);
    request.EventCode = uint32_t(eventCode);
    request.Serial = serial;
    request.Text = text;
    if (!SendMessage(slot->con, m_Body, m_Message, request)) {
        return -2;
    }
    Trace("ClientItem:PE_Command_Event_Request send");
    // Means handed to the connection; the server's own result is only traced when it arrives.
    return 1;
}

// Leaves a live connection alone. Without one, it shortens a slow wait to 100 ms or starts a new
// one.
int HubcastClientItem::Reconnect() {
    ScheduleRetry(kQuickRetryMs);
    return 1;
}

}  // namespace hubcast
