#pragma once
// Reassembly of media-server messages that the server splits into parts.
#include <cstdint>
#include <map>
#include <vector>

#include "serverconn/MsgHeaders.h"

class INetConnection;

namespace ServerConn {

class IMediaServerComposeSink {
public:
    // A whole message: the last part's header and the joined bodies, valid during the call.
    virtual void OnMessage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                           INetConnection* connection) = 0;

protected:
    ~IMediaServerComposeSink() = default;
};

class CMediaServerCompose {
public:
    // A hostile server may announce up to 65,535 parts: what one message may collect is capped.
    static constexpr uint64_t kMaxMessageBytes = 16u * 1024 * 1024;

    CMediaServerCompose() = default;
    CMediaServerCompose(const CMediaServerCompose&) = delete;
    CMediaServerCompose& operator=(const CMediaServerCompose&) = delete;
    virtual ~CMediaServerCompose() = default;

    void SetSink(IMediaServerComposeSink* sink) { m_sink = sink; }
    // Takes one received part (the header already read, body after it); returns 0.
    int Input(const MSCommandHeader& header, const uint8_t* body, int32_t length, INetConnection* connection);
    void Clear();
    size_t StoredParts() const { return m_parts.size(); }

private:
    struct Part {
        MSCommandHeader header;
        std::vector<uint8_t> body;
        INetConnection* connection = nullptr;
    };

    void Purge(const MSCommandHeader& header, INetConnection* connection);
    void Erase(std::map<uint16_t, Part>::iterator it);

    IMediaServerComposeSink* m_sink = nullptr;
    // Every stored part shares one command, total and connection (a part of another message
    // purges them all), so a new part costs one lookup instead of a walk over the stored parts.
    std::map<uint16_t, Part> m_parts;
    uint64_t m_storedBytes = 0;
};

}  // namespace ServerConn
