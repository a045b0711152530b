/*
 * Feeds audio packets of a numbered stream type to an audio player, opening that player in the
 * matching format. Open merely creates the player; the first InputAudioData picks the rate and
 * codec from a table and opens it. The two mapping functions turn frame types into the stream
 * types that the table knows.
 */
#include "media/viewer/audio/ViewerManAudioSession.h"

#include <new>
#include <utility>

#include "media/viewer/audio/IAudioPlay.h"

namespace ViewerMan {
namespace {

struct StreamFormat {
    int type;
    uint32_t rate;
    uint8_t codec;
    uint8_t variant;
};
// Each row gives type, rate, codec and variant. The 16 kHz types are the 8 kHz ones plus 16: 2 and
// 18 differ in rate alone.
constexpr StreamFormat kStreams[] = {{1, 8000, 74, 0},   {2, 8000, 90, 2},   {3, 8000, 0, 0},
                                     {17, 16000, 74, 0}, {18, 16000, 90, 2}, {19, 16000, 0, 0}};

const StreamFormat* FindStream(int type) {
    for (const StreamFormat& stream : kStreams)
        if (stream.type == type)
            return &stream;
    return nullptr;
}

class CAudioSession final : public IAudioSession {
public:
    bool Open() override {
        Close();
        m_player = ::CreateAudioPlayer();
        return m_player != nullptr;
    }
    void Close() override {
        // No row has type 0, so the first packet after a new Open counts as a change of type.
        m_type = 0;
        if (m_player != nullptr) {
            m_player->Close();
            m_player->Release();
        }
        m_player = nullptr;
    }
    bool IsReady() override { return m_player != nullptr; }
    bool InputAudioData(int type, const uint8_t* data, uint32_t length) override {
        const StreamFormat* stream = FindStream(type);
        if (m_player == nullptr || stream == nullptr)
            return false;
        // Closing here makes the check below open the player again with the new row's format. If
        // that open fails, the type stays stored and the next packet tries again, since the player
        // is still not open.
        if (type != m_type) {
            if (m_player->IsOpen())
                m_player->Close();
            m_type = type;
        }
        // The cooperative level of the silent and ALSA devices needs no window.
        if (!m_player->IsOpen() &&
            !m_player->Open(nullptr, -1, stream->rate, 16, 1, stream->codec, stream->variant))
            m_player->Close();
        return m_player->IsOpen() && m_player->Play(data, length);
    }
    uint32_t GetMinVolume() override { return Range().first; }
    uint32_t GetMaxVolume() override { return Range().second; }
    uint32_t GetVolume() override { return m_player != nullptr ? m_player->GetVolume() : 0; }
    bool SetVolume(uint32_t volume) override { return m_player != nullptr && m_player->SetVolume(volume); }
    virtual ~CAudioSession() { Close(); }

private:
    // Without a player both ends are 0.
    std::pair<uint32_t, uint32_t> Range() {
        uint32_t minimum = 0, maximum = 0;
        if (m_player != nullptr)
            m_player->GetVolumeRange(&minimum, &maximum);
        return {minimum, maximum};
    }

    ::IAudioPlay* m_player = nullptr;
    int m_type = 0;
};

}  // namespace

int LiveAudioStreamType(uint32_t frameType) {
    switch (frameType) {
        case 1:
            return 1;
        case 4:
            return 2;
        case 6:
            return 3;
        case 33:
            return 17;
        case 36:
            return 18;
        case 38:
            return 19;
        default:
            return 0;
    }
}

int PlaybackAudioStreamType(uint32_t frameType) {
    // The lower bound keeps the unsigned subtraction from wrapping. For example 20 becomes 4 and
    // gives 2, 49 becomes 33 and gives 17, and 16 becomes 0 and gives 0.
    return frameType >= 16 ? LiveAudioStreamType(frameType - 16) : 0;
}

IAudioSession* CreateAudioSession() {
    return new (std::nothrow) CAudioSession;
}

bool ReleaseAudioSession(IAudioSession* session) {
    auto* owned = dynamic_cast<CAudioSession*>(session);
    delete owned;
    return owned != nullptr;
}

}  // namespace ViewerMan
