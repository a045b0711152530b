/*
 * Joins the parts of a split message and hands the whole to the sink. Input stores parts until the
 * one whose number equals the total arrives, then joins them in order; a message of one part goes
 * straight through. Purge keeps the stored parts to a single message, and m_storedBytes always
 * equals the sum of their bodies.
 */
#include "serverconn/MediaServerCompose.h"

namespace ServerConn {

void CMediaServerCompose::Clear() {
    m_parts.clear();
    m_storedBytes = 0;
}

void CMediaServerCompose::Erase(std::map<uint16_t, Part>::iterator it) {
    m_storedBytes -= it->second.body.size();
    m_parts.erase(it);
}

void CMediaServerCompose::Purge(const MSCommandHeader& header, INetConnection* connection) {
    if (m_parts.empty()) {
        return;
    }
    const Part& stored = m_parts.begin()->second;
    // The first part can speak for all, as they share these three values.
    if (stored.header.command != header.command || stored.header.total != header.total ||
        stored.connection != connection) {
        Clear();
        return;
    }
    if (auto same = m_parts.find(header.part); same != m_parts.end()) {
        // A part sent twice replaces the earlier copy, so its bytes are not counted double.
        Erase(same);
    }
}

int CMediaServerCompose::Input(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                               INetConnection* connection) {
    const size_t size = length > 0 && body != nullptr ? static_cast<size_t>(length) : 0;
    if (header.part != header.total) {
        Purge(header, connection);
        // Past the cap the message can never be delivered: drop what was collected instead of
        // letting the server make us hold more.
        if (m_storedBytes + size > kMaxMessageBytes) {
            Clear();
            return 0;
        }
        Part& part = m_parts[header.part];
        part.header = header;
        part.body.assign(body, body + size);
        part.connection = connection;
        m_storedBytes += size;
        return 0;
    }
    if (header.part <= 1) {
        Clear();
        if (m_sink != nullptr) {
            m_sink->OnMessage(header, body, length, connection);
        }
        return 0;
    }
    Purge(header, connection);
    const size_t expected = header.total - 1u;
    // Keys are unique and sorted, so these checks prove there are no gaps: with total 4, three
    // keys from 1 to 3 must be 1, 2, 3. The size test comes first because an empty map has no
    // begin() to read.
    if (m_parts.size() != expected || m_parts.begin()->first != 1 || m_parts.rbegin()->first != expected) {
        return 0;
    }
    const uint64_t joinedSize = m_storedBytes + size;
    if (joinedSize > kMaxMessageBytes) {
        Clear();
        return 0;
    }
    std::vector<uint8_t> joined;
    try {
        joined.reserve(static_cast<size_t>(joinedSize));
    } catch (...) {
        Clear();
        return 0;
    }
    for (const auto& [number, part] : m_parts) {
        joined.insert(joined.end(), part.body.begin(), part.body.end());
    }
    joined.insert(joined.end(), body, body + size);
    // Cleared before the sink runs, so the sink may call Input again.
    Clear();
    if (m_sink != nullptr) {
        m_sink->OnMessage(header, joined.data(), static_cast<int32_t>(joined.size()), connection);
    }
    return 0;
}

}  // namespace ServerConn
