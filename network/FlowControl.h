#pragma once
// Flow-controlled media over UDP: the sender cuts frames into pieces of at most 1,280 bytes, keeps
// the last 2,048 for resends and paces them out from one 1 ms timer per thread; the receiver
// reassembles pieces into frames, asks for missing bytes and gives up on frames that come too late.
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "network/TimeValue.h"

class INetConnection;

namespace fc {
enum DatagramType : uint8_t {
    kAppData = 0,
    kPiece = 3,
    kNack = 4,
    kStamp = 5,
    kMode = 11,
    kReset = 12,
    kLongPiece = 13,
};
constexpr int kPieceSize = 1280;
constexpr int kShortHead = 12;
constexpr int kLongHead = 16;
constexpr int kLongFrom = 256;  // pieces per frame from which the long head is used
constexpr int kMaxPieces = 1024;
// Classes of a frame the receiver reassembles; the control's build keeps more of them.
#if defined(ZELK_NETWORK_IN_CONTROL)
constexpr int kClasses = 60;
#else
constexpr int kClasses = 15;
#endif
constexpr int kPrefixLen = 4;
// Room for the largest block a peer may send, behind its prefix.
constexpr int kReassemblySize = kMaxPieces * kPieceSize + kPrefixLen;
}  // namespace fc

class FCSender {
public:
    static constexpr int kRing = 2048;
    static constexpr int kMaxQueued = kRing / 2;  // unsent pieces, unless the queue is empty
    static constexpr uint32_t kMaxRate = 13107200;

    FCSender();
    ~FCSender();
    FCSender(const FCSender&) = delete;
    FCSender& operator=(const FCSender&) = delete;

    // -1 when the frame does not fit the free slots or its head is too long.
    int SendFrame(INetConnection* con, const uint8_t* head, int headLen, const uint8_t* body, int bodyLen,
                  int frameClass, int frameNo);
    // A reliable message goes out behind the pieces queued before it, which pacing may still hold: a
    // stream's last frames must not arrive after the message that ends it. 0, or what con answers.
    int SendReliable(INetConnection* con, const uint8_t* data, int len);
    void OnNack(const uint8_t* p, int len);
    // Drops the unsent pieces; messages held behind them go at once.
    void Reset();
    void SetBaseRate(uint32_t bytesPerSecond);
    // One pacing turn; -1 when the sender had its turn less than 1 ms ago or a send failed.
    int Turn(const CTimeValue& now);

    // The pacing pass of the calling thread: every sender gets one turn.
    static void PacingPass();

private:
    struct Slot {
        INetConnection* con = nullptr;
        uint16_t frameNo = 0;
        uint16_t length = 0;  // payload bytes
        uint8_t headLen = 0;
        uint8_t datagram[fc::kLongHead + fc::kPieceSize];
    };

    // A piece made of `lead` followed by `rest`.
    void Queue(INetConnection* con, const uint8_t* lead, int leadLen, const uint8_t* rest, int restLen,
               int index, int count, int frameClass, uint16_t frameNo, const CTimeValue& now);
    // Measures the frames as they are queued: the rate of whole frames, the burst of each frame
    // and what the queue needs, so pacing keeps up with the source.
    void MeasureFrameStart(int frameClass, const CTimeValue& now);
    void MeasureFinalPiece(int count, const CTimeValue& now);
    int Queued() const { return (m_nHead - m_nTail + kRing) % kRing; }
    int SendSlot(Slot& slot, int offset, int len);
    // The pieces the budget allows; -1 when a send failed.
    int SendDue(const CTimeValue& now);
    // The held messages whose pieces have all gone, in order, while the connection takes them.
    void SendHeld();

    struct Held {
        uint64_t after = 0;  // pieces queued before the message
        INetConnection* con = nullptr;
        std::vector<uint8_t> bytes;
    };
    std::deque<Held> m_Held;
    uint64_t m_qwQueued = 0;  // pieces ever queued

    std::unique_ptr<Slot[]> m_pRing;
    int m_nHead = 0;
    int m_nTail = 0;
    int m_nOldest = 0;
    uint16_t m_wPieceSeq = 0;
    int m_bWaitClass0 = 1;
    uint32_t m_dwBaseRate = kMaxRate;
    CTimeValue m_tvLastTurn;
    CTimeValue m_tvLastSend;
    double m_dBudget = 0;
    uint16_t m_wLastFrameNo = 0;
    int m_bHasLastFrame = 0;
    uint16_t m_wFrameOffset = 0;

    // Rate estimates in bytes per second; 0 until measured.
    double m_dBurst = 0;
    double m_dQueueRate = 0;
    double m_dLastFrameRate = 0;
    uint32_t m_dwFrameBytes = 0;
    int m_nLastClass = -1;
    int32_t m_lLastPieceSec = 0;
    bool m_bFrameStart = false;  // the current frame started with class 0 at m_tvFrameStart
    CTimeValue m_tvFrameStart;
    double m_dFrameMs = 0;  // duration of the last measured frame
    bool m_bLastFinal = false;
    CTimeValue m_tvLastFinal;
    double m_dIntervalMs = 0;  // between the last two final pieces
};

class FCReceiver {
public:
    // Frames in the reassembly window. Beyond kGroups the oldest goes unless it still waits for a
    // resend within its give-up time; kMaxGroups bounds that wait.
    static constexpr int kGroups = 30;
    static constexpr int kMaxGroups = 256;
    // What one receiver may hold at once for what its peer sent: frames, their piece and lost lists
    // and the pieces.
    static constexpr size_t kMaxStoredBytes = 16u << 20;

    FCReceiver();
    ~FCReceiver();
    FCReceiver(const FCReceiver&) = delete;
    FCReceiver& operator=(const FCReceiver&) = delete;

    // The length of a frame part now in the thread's reassembly buffer, or 0 when nothing is ready.
    int ReceivePiece(const uint8_t* p, int len, INetConnection* con);
    // The receiver's step without a datagram, from its connection's timer: frames are passed and
    // missing pieces asked for even when nothing arrives any more (the end of a stream), and once
    // the stream has been quiet for a NACK spacing, pieces it never announced as sent are asked
    // for too. Answers as ReceivePiece.
    int Turn(INetConnection* con);
    // The next complete block handed up, as ReceivePiece answers; 0 when none is ready.
    int Deliver();
    void DelaySample(const uint8_t* p, int len);
    // 1 while fewer than 4 samples exist, else 0 with the delay in value.
    int GetDelay(uint32_t& value) const;
    void SetNackSwitch(int on) { m_bNack = on; }
    // Whether a frame that has begun to arrive may still be completed by resends, or is complete and
    // not yet handed up.
    bool Holds() const;
    uint32_t GetGiveUpMs() const { return m_dwGiveUp; }

    static uint8_t* ReassemblyBuffer();

private:
    struct Piece {
        uint16_t total = 0;
        int16_t missing[10][2];
        int nMissing = 0;
        bool complete = false;
        uint8_t data[fc::kPieceSize];
    };
    struct Block {
        int count = 0;
        uint16_t firstSeq = 0;
        int done = 0;           // complete pieces
        uint32_t lastNack = 0;  // start of the last round
        int rounds = 0;
        int resume = 0;  // next piece of the round under way; 0 between rounds
        // The pieces that have arrived, by index in ascending order; each is made when its first part
        // arrives, so that a block costs what came of it and not what its count announces.
        std::vector<std::pair<int, std::unique_ptr<Piece>>> pieces;
        bool Complete() const { return count > 0 && done == count; }
    };
    // A piece of a class that never arrived, known only by its sequence number.
    struct Lost {
        uint16_t seq = 0;
        uint32_t lastAsked = 0;
        int tries = 0;
        int allowed = 0;
    };
    struct Group {
        bool done = false;
        uint16_t frameNo = 0;
        uint32_t firstArrival = 0;
        uint32_t lastNack = 0;
        uint32_t received = 0;
        uint32_t nacked = 0;
        int delivered = -1;  // highest class handed up
        int highest = -1;    // highest class seen
        int nackPos = 0;     // the block the next NACK walk starts at
        int incomplete = 0;  // blocks started and not complete
        Block blocks[fc::kClasses];
        std::vector<Lost> lost;
        size_t held = 0;  // what this frame counts against the cap
    };
    enum class NackOutcome { Sent, Later, NoMore };

    Group* FindOrAdd(uint16_t frameNo, bool older, uint32_t now);
    bool Awaited(const Group& g, uint32_t now) const;
    void AddPiece(Group& g, int cls, uint16_t seq, int count, int index, int offset, uint16_t total,
                  const uint8_t* payload, int n);
    // Forgets the oldest frame and what it stored.
    void DropOldest();
    // Counts bytes that a frame is about to hold; false, counting nothing, when they pass the cap.
    bool Charge(Group& g, size_t bytes);
    int Count() const { return int(m_Groups.size()); }
    bool Finished(const Group& g, const Group* next, uint32_t now) const;
    void SendNacks(INetConnection* con, uint32_t now);
    NackOutcome ServeGroup(Group& g, bool atNewest, INetConnection* con, uint32_t now);
    bool NackNextPiece(Group& g, Block& b, INetConnection* con, uint32_t now);
    void SendNack(Group& g, INetConnection* con, uint16_t seq, int start, int len);
    void NoteLostBetween(Group& g, int cls);
    static int RoundLimit(int cls) { return cls == 0 ? 4 : cls <= 4 ? 3 : 2; }
    bool Settled(const Block& b, int cls) const;
    // A NACK sent at `asked` may be repeated: a NACK spacing has passed, or it was overtaken.
    bool Unanswered(uint32_t asked, uint32_t now) const;
    int Step(INetConnection* con, uint32_t now, bool nack);
    uint32_t Spacing() const { return m_dwDelay * 3 > 300 ? m_dwDelay * 3 : 300; }
    int Leading(const Group& g) const;

    std::deque<Group> m_Groups;  // oldest first
    int m_nDeliver = 0;          // offset from oldest
    int m_nNack = 0;             // offset from oldest
    uint32_t m_dwDelay = 0;
    uint32_t m_Samples[10] = {};
    int m_nSamples = 0;
    uint32_t m_dwLastStamp = 0;
    uint16_t m_wLastSeq = 0;
    bool m_bSeenSeq = false;
    uint32_t m_dwLastPiece = 0;
    uint32_t m_dwAnswered = 0;  // when the latest NACK whose resend has arrived was sent
    bool m_bQuiet = false;      // during a timer turn: no piece came for a NACK spacing
    uint32_t m_dwGiveUp = 600;
    int m_bNack = 1;
    size_t m_nStored = 0;
};
