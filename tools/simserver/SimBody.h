#pragma once
// A message body of known size, written with the protocol's own cursor and handed on as bytes.
#include <cstdint>
#include <vector>

#include "serverconn/MsgBuffer.h"

namespace SimServer {

class BodyBuilder {
public:
    explicit BodyBuilder(size_t capacity)
        : m_bytes(capacity), m_out(m_bytes.data(), static_cast<int32_t>(capacity)) {}
    ServerConn::CPutBuffer& Out() { return m_out; }
    std::vector<uint8_t> Take() {
        m_bytes.resize(static_cast<size_t>(m_out.GetPosition()));
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
    ServerConn::CPutBuffer m_out;
};

}  // namespace SimServer
