/*
 * Keeps a wide-text copy of a media server's connection record together with the strings and
 * pointer arrays it refers to. The setters drop empty list entries, build the strings first and
 * then call Link, which aims the record at them; a null source for SetFromParam just empties the
 * holder. Because the record holds bare pointers into the helper's own storage, the strings must
 * not change after Link without linking again. IsSame compares by content, numbers first and then
 * texts.
 */
#include "serverman/server/ConnServerParam.h"

#include "base/TextConv.h"
#include "serverconn/DServer.h"

namespace ServerMan {
namespace {

// Values of one media-server end in record order: the four port pairs, then the flags.
void EndpointValues(const ServerConn::MSConnEndpoint* end, uint16_t (&values)[9]) {
    if (end == nullptr)
        return;
    // Port pair i takes slots 2i and 2i+1, so pair 3 lands in values[6] and values[7], and slot 8
    // is left for the flags.
    for (int i = 0; i < 4; ++i) {
        values[2 * i] = end->ports[i].tcp;
        values[2 * i + 1] = end->ports[i].udp;
    }
    values[8] = end->flags;
}

void SideValues(const ServerConn::MSConnSideInfo* side, uint16_t (&values)[5]) {
    if (side == nullptr)
        return;
    values[0] = side->clientTcpPort;
    values[1] = side->clientUdpPort;
    values[2] = side->listenerTcpPort;
    values[3] = side->listenerUdpPort;
    values[4] = side->flags;
}

// Makes a null pointer and an empty string compare as equal in SameTexts.
std::wstring Text(const wchar_t* text) {
    return text == nullptr ? std::wstring() : std::wstring(text);
}

// Exact text comparison (case matters); the counts are known to be equal.
template <size_t N>
bool SameTexts(const ConnServerPart<N>& a, const ConnServerPart<N>& b) {
    if (Text(a.text) != Text(b.text))
        return false;
    // Walks both lists with a's count, so it relies on IsSame having run SameValues first, which
    // rejects differing counts.
    for (uint32_t i = 0; i < a.count; ++i) {
        if (Text(a.list == nullptr ? nullptr : a.list[i]) != Text(b.list == nullptr ? nullptr : b.list[i]))
            return false;
    }
    return true;
}

template <size_t N>
bool SameValues(const ConnServerPart<N>& a, const ConnServerPart<N>& b) {
    if (a.count != b.count)
        return false;
    for (size_t i = 0; i < N; ++i) {
        if (a.values[i] != b.values[i])
            return false;
    }
    return true;
}

}  // namespace

void CConnDServerParamHelper::ResetParam() {
    m_param.reset();
    for (PartTexts& t : m_texts) {
        t.text.clear();
        t.list.clear();
        t.pointers.clear();
    }
}

void CConnDServerParamHelper::Link() {
    // Must run last in a setter: growing a list or moving a string can change the address of its
    // characters and leave the record pointing at old memory.
    if (!m_param)
        m_param = std::make_unique<ConnServerParam>();
    auto link = [](auto& part, PartTexts& texts) {
        texts.pointers.clear();
        for (const std::wstring& s : texts.list)
            texts.pointers.push_back(s.c_str());
        part.text = texts.text.c_str();
        part.count = static_cast<uint32_t>(texts.pointers.size());
        part.list = texts.pointers.empty() ? nullptr : texts.pointers.data();
    };
    link(m_param->direct, m_texts[0]);
    link(m_param->relayA, m_texts[1]);
    link(m_param->relayB, m_texts[2]);
    link(m_param->common, m_texts[3]);
}

void CConnDServerParamHelper::SetFromDirectory(const ServerConn::MSConnEndpoint* direct,
                                               const ServerConn::MSConnEndpoint* relayA,
                                               const ServerConn::MSConnEndpoint* relayB,
                                               const ServerConn::MSConnSideInfo* common) {
    ResetParam();
    // Empty list texts are dropped; a null entry counts as empty.
    auto fill = [](PartTexts& t, const char* text, uint32_t count, const char* const* list) {
        t.text = AnsiToWide(text);
        for (uint32_t i = 0; list != nullptr && i < count; ++i) {
            std::wstring entry = AnsiToWide(list[i]);
            // The record's count can therefore be lower than the directory's: three entries with
            // an empty one in the middle give a count of 2.
            if (!entry.empty())
                t.list.push_back(std::move(entry));
        }
    };
    const ServerConn::MSConnEndpoint* ends[3] = {direct, relayA, relayB};
    for (int i = 0; i < 3; ++i) {
        if (ends[i] != nullptr)
            fill(m_texts[i], ends[i]->publicAddress, ends[i]->localCount, ends[i]->localAddresses);
    }
    if (common != nullptr)
        fill(m_texts[3], common->observedAddress, common->localCount, common->localAddresses);
    // A new record starts with zeros, which is what a null end or side leaves in its part.
    m_param = std::make_unique<ConnServerParam>();
    EndpointValues(direct, m_param->direct.values);
    EndpointValues(relayA, m_param->relayA.values);
    EndpointValues(relayB, m_param->relayB.values);
    SideValues(common, m_param->common.values);
    Link();
}

void CConnDServerParamHelper::SetFromParam(const ConnServerParam* param) {
    // Also covers a null source when the holder is already empty, as both pointers are then null.
    if (param == m_param.get())
        return;
    if (param == nullptr) {
        ResetParam();
        return;
    }
    const ConnServerParam copy = *param;  // the source's texts stay valid: they are not ours
    // Filled before ResetParam clears the kept strings, so the source is fully read by the time
    // anything here is dropped.
    std::array<PartTexts, 4> texts;
    auto fill = [](PartTexts& t, const auto& part) {
        t.text = part.text == nullptr ? L"" : part.text;
        for (uint32_t i = 0; part.list != nullptr && i < part.count; ++i) {
            if (part.list[i] != nullptr && part.list[i][0] != L'\0')
                t.list.emplace_back(part.list[i]);
        }
    };
    fill(texts[0], copy.direct);
    fill(texts[1], copy.relayA);
    fill(texts[2], copy.relayB);
    fill(texts[3], copy.common);
    ResetParam();
    m_texts = std::move(texts);
    // Only the counts and pointers of this copy are replaced by Link; the port and flag values are
    // taken over as they are.
    m_param = std::make_unique<ConnServerParam>(copy);
    Link();
}

void CConnDServerParamHelper::SetFromDirectoryDirect(const ServerConn::MSConnRequest& record) {
    SetFromDirectory(&record.endpoint, nullptr, nullptr, &record.side);
}

// Here the record's direct end goes to relayA and its relayed end to relayB, while the direct part
// stays empty.
void CConnDServerParamHelper::SetFromDirectoryRelay(const ServerConn::MSConnPairRequest& record) {
    SetFromDirectory(nullptr, &record.direct, &record.relayed, &record.side);
}

void CConnDServerParamHelper::SetFromSubServerParams(const ServerConn::MSConnRequest& record) {
    SetFromDirectory(&record.endpoint, nullptr, nullptr, &record.side);
}

bool CConnDServerParamHelper::IsSame(const ConnServerParam* other) const {
    const ConnServerParam* mine = m_param.get();
    if (other == mine)
        return true;
    if (other == nullptr || mine == nullptr)
        return false;
    // Numbers and counts go first, both because they are cheap to compare and because SameTexts
    // needs equal counts.
    if (!SameValues(mine->direct, other->direct) || !SameValues(mine->relayA, other->relayA) ||
        !SameValues(mine->relayB, other->relayB) || !SameValues(mine->common, other->common))
        return false;
    return SameTexts(mine->direct, other->direct) && SameTexts(mine->relayA, other->relayA) &&
           SameTexts(mine->relayB, other->relayB) && SameTexts(mine->common, other->common);
}

}  // namespace ServerMan
