#include "serverconn/MediaServerCompose.h"

namespace ServerConn {

void CMediaServerCompose::Clear() {
    m_parts.clear();
}

uint64_t CMediaServerCompose::StoredBytes() const {
    uint64_t bytes = 0;
    for (const auto& [number, part] : m_parts) {
        bytes += part.body.size();
    }
    return bytes;
}

void CMediaServerCompose::Purge(const MSCommandHeader& header, INetConnection* connection) {
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        const Part& stored = it->second;
        const bool sameMessage = stored.header.command == header.command &&
                                 stored.header.total == header.total && it->first != header.part &&
                                 stored.connection == connection;
        it = sameMessage ? std::next(it) : m_parts.erase(it);
    }
}

int CMediaServerCompose::Input(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                               INetConnection* connection) {
    const size_t size = length > 0 && body != nullptr ? static_cast<size_t>(length) : 0;
    if (header.part != header.total) {
        Purge(header, connection);
        // Past the cap the message can never be delivered: drop what was collected instead of
        // letting the server make us hold more.
        if (StoredBytes() + size > kMaxMessageBytes) {
            m_parts.clear();
            return 0;
        }
        Part& part = m_parts[header.part];
        part.header = header;
        part.body.assign(body, body + size);
        part.connection = connection;
        return 0;
    }
    if (header.part <= 1) {
        m_parts.clear();
        if (m_sink != nullptr) {
            m_sink->OnMessage(header, body, length, connection);
        }
        return 0;
    }
    Purge(header, connection);
    const size_t expected = header.total - 1u;
    if (m_parts.size() != expected || m_parts.begin()->first != 1 || m_parts.rbegin()->first != expected) {
        return 0;
    }
    const uint64_t joinedSize = StoredBytes() + size;
    if (joinedSize > kMaxMessageBytes) {
        m_parts.clear();
        return 0;
    }
    std::vector<uint8_t> joined;
    try {
        joined.reserve(static_cast<size_t>(joinedSize));
    } catch (...) {
        m_parts.clear();
        return 0;
    }
    for (const auto& [number, part] : m_parts) {
        joined.insert(joined.end(), part.body.begin(), part.body.end());
    }
    joined.insert(joined.end(), body, body + size);
    m_parts.clear();
    if (m_sink != nullptr) {
        m_sink->OnMessage(header, joined.data(), static_cast<int32_t>(joined.size()), connection);
    }
    return 0;
}

}  // namespace ServerConn
