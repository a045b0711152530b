/*
 * Carries one byte stream over two HTTP connections: a GET whose reply body never ends in
 * practice, and a POST whose request body does the same the other way. Side 0 is the client: it
 * sends GET, reads a four-byte id behind the reply header, then sends POST with that id. Side 1
 * parses whichever request arrives and reports it, so that the event sink can pair the two
 * connections by id. On both sides the stream comes in on leg A and goes out on leg B. Until the
 * tunnel is established, progress and failure go to the event sink; afterwards data and
 * disconnects go to the upper sink.
 */
#include "network/TransportHttp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "network/DataBlk.h"
#include "network/NetworkRegistry.h"
#include "network/TimeValue.h"
#include "platform/byteorder.h"

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
// The huge Content-Length makes everything sent after this header, the id first and then the
// tunnelled bytes, part of one reply body.
constexpr std::string_view kGetReply =
    "HTTP/1.1 200 OK\r\nContent-Length: 9999999999999999\r\nConnection: close\r\nPragma: no-cache\r\n"
    "Cache-Control: no-cache, no-store, must-revalidate\r\nExpires: 0\r\nContent-Type: text/html\r\n\r\n";
// More than this many bytes that cannot start a GET or a POST end the request at once.
constexpr uint32_t kMethodProbeLen = 5;

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of reading past its end.
    return text.substr(0, prefix.size()) == prefix;
}

// "1.0" or "1.1" at the front of text; consumes it.
bool TakeVersion(std::string_view& text) {
    if (text.size() < 3 || text[0] != '1' || text[1] != '.' || (text[2] != '0' && text[2] != '1')) {
        return false;
    }
    text.remove_prefix(3);
    return true;
}

// The user name, a colon and the password in Basic form. Each field is read only within its own
// area, so a description without terminators cannot run into the next field or beyond.
std::string BasicCredentials(const HttpProxyInfo& proxy) {
    std::string plain(proxy.user, strnlen(proxy.user, sizeof(proxy.user)));
    plain += ':';
    plain.append(proxy.password, strnlen(proxy.password, sizeof(proxy.password)));
    // Base64 turns each started group of three bytes into four characters, and one more byte is
    // reserved. User "ab" with password "cd" gives 5 plain bytes, so 4 * 2 + 1 = 9.
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int n = Base64Encode(reinterpret_cast<const uint8_t*>(plain.data()), int(plain.size()),
                               encoded.data(), int(encoded.size()));
    // Cuts the string to the length the encoder returned; a negative result leaves an empty
    // string.
    encoded.resize(size_t(std::max(n, 0)));
    return encoded;
}

}  // namespace

CTransportHttp::CTransportHttp(IHttpEventSink* sink, const CInetAddr& target, const HttpProxyInfo* proxy)
    : m_nSide(0), m_pEventSink(sink), m_Target(target), m_bProxied(proxy != nullptr) {
    if (proxy) {
        m_Proxy = *proxy;
    }
}

CTransportHttp::CTransportHttp(IHttpEventSink* sink, uint32_t id) : m_nSide(1), m_pEventSink(sink) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, matching the little-endian load in GetId. A POST request later
        // overwrites this id with the one it carries.
        m_Id[i] = uint8_t(id >> (8 * i));
    }
}

CTransportHttp::~CTransportHttp() {
    DropLegs(0);
}

uint32_t CTransportHttp::GetId() const {
    return zplat::LoadLE32(m_Id);
}

int CTransportHttp::Open(ITransportSink* sink) {
    // Only records the sink; the connections come in through OpenLegA, OpenLegB and Establish.
    m_pUpper = sink;
    return 0;
}

int CTransportHttp::Disconnect(int reason) {
    // A second call must not park the object again, since parking hands it over for deletion.
    if (m_bParked) {
        return 0;
    }
    m_bParked = true;
    DropLegs(reason);
    m_pUpper = nullptr;
    m_Leftover.clear();
    ParkHttpTransport(this);  // deleted once the callbacks on the stack have returned
    return 0;
}

int CTransportHttp::SendData(CDataBlk& blk) {
    // Data is refused until the tunnel stands, because bytes sent earlier would mix with the HTTP
    // header exchange.
    if (!m_bEstablished || !m_StubB.m_pTransport) {
        return -1;
    }
    return m_StubB.m_pTransport->SendData(blk);
}

int CTransportHttp::IoControl(int code, void* arg) {
    int result = -1;
    // Both legs get the call with the same arg. With both present, leg B goes last, so its result
    // and whatever it writes to arg win; with neither, the result is -1.
    for (CTransportStub* stub : {&m_StubA, &m_StubB}) {
        if (stub->m_pTransport) {
            result = stub->m_pTransport->IoControl(code, arg);
        }
    }
    return result;
}

void CTransportHttp::OnDisconnect(int reason, CTransportStub*) {
    if (!m_bEstablished) {
        Report(HTTP_EVENT_FAILED);
        return;
    }
    // The legs go first, so an upper sink that calls Disconnect from its callback finds nothing
    // left to close.
    DropLegs(reason);
    if (ITransportSink* upper = m_pUpper) {
        upper->OnDisconnect(reason);
    }
}

void CTransportHttp::OnReceive(CDataBlk& blk, CTransportStub* stub) {
    if (m_bEstablished) {
        if (m_pUpper) {
            m_pUpper->OnReceive(blk);
        }
        return;
    }
    if (stub != &m_StubA) {
        return;  // nothing is expected on the POST leg before the tunnel stands
    }
    if (m_HeaderState == HeaderState::Reading) {
        ReadHeader(blk);
        return;
    }
    if (m_nSide == 0) {
        // The server spoke before our POST went out: keep it for the sink above.
        if (m_Leftover.size() + blk.GetLength() > kMaxLeftover) {
            Report(HTTP_EVENT_FAILED);
            return;
        }
        m_Leftover.insert(m_Leftover.end(), blk.GetData(), blk.GetData() + blk.GetLength());
    }
}

void CTransportHttp::OnSend(CTransportStub* stub) {
    // Before the tunnel stands, a drained queue means only that a request or reply header went
    // out, which the upper sink knows nothing about.
    if (m_bEstablished && stub == &m_StubB && m_pUpper) {
        m_pUpper->OnSend();
    }
}

void CTransportHttp::OpenLegA(ITransport* leg) {
    m_StubA.m_pTransport = leg;
    // The client speaks first with its GET; the server side opens the leg and waits for a request.
    if (leg->Open(&m_StubA) == -1 || (m_nSide == 0 && SendRequest(false) == -1)) {
        Report(HTTP_EVENT_FAILED);
    }
}

void CTransportHttp::OpenLegB(ITransport* leg) {
    m_StubB.m_pTransport = leg;
    // The POST carries the id read from the GET reply, so this leg must not be opened before
    // HTTP_EVENT_GET_DONE.
    if (leg->Open(&m_StubB) == -1 || SendRequest(true) == -1) {
        Report(HTTP_EVENT_FAILED);
        return;
    }
    m_bEstablished = true;
    Report(HTTP_EVENT_TUNNEL_DONE);
    // The event sink may have disconnected this object during the report. That clears the upper
    // sink and the leftover, and the call then does nothing.
    DeliverLeftover();
}

ITransport* CTransportHttp::TakeLegA() {
    ITransport* leg = m_StubA.m_pTransport;
    // Ownership passes to the caller: with the pointer cleared, DropLegs no longer closes this
    // leg. Its callbacks still reach m_StubA until the new owner changes the sink.
    m_StubA.m_pTransport = nullptr;
    return leg;
}

void CTransportHttp::Establish(ITransport* sendingLeg) {
    m_StubB.m_pTransport = sendingLeg;
    // Redirects the leg's callbacks to this object's stub. Bytes held in m_Leftover are not
    // delivered here; they wait for DeliverLeftover.
    sendingLeg->ChangeSink(&m_StubB);
    m_bEstablished = true;
}

void CTransportHttp::DeliverLeftover() {
    if (!m_bEstablished || !m_pUpper || m_Leftover.empty()) {
        return;
    }
    CDataBlk* blk = new CDataBlk(uint32_t(m_Leftover.size()), 0);
    std::memcpy(blk->GetData(), m_Leftover.data(), m_Leftover.size());
    blk->Append(uint32_t(m_Leftover.size()));
    // Emptied before the callback, so a nested call cannot deliver the same bytes twice.
    m_Leftover.clear();
    m_pUpper->OnReceive(*blk);
    blk->Release();
}

void CTransportHttp::ReadHeader(CDataBlk& blk) {
    const uint32_t before = m_dwHeaderLen;
    const uint32_t len = blk.GetLength();
    // At most kHeaderSize - 1 bytes are ever stored, however many reads the header takes. Bytes
    // beyond that stay in blk, where the leftover is taken from.
    const uint32_t take = std::min(len, kHeaderSize - 1 - before);
    std::memcpy(m_Header + before, blk.GetData(), take);
    m_dwHeaderLen += take;

    const std::string_view text(reinterpret_cast<const char*>(m_Header), m_dwHeaderLen);
    if (m_nSide == 1 && m_dwHeaderLen > kMethodProbeLen && !StartsWith(text, "POST") &&
        !StartsWith(text, "GET")) {
        Report(HTTP_EVENT_FAILED);
        return;
    }
    // Both parsers start again from the first stored byte on each read. They return the bytes used
    // including any id, 0 when more is needed, or -1 when they have already reported the failure.
    const int used = m_nSide == 0 ? ParseReply() : ParseRequest();
    if (used < 0) {
        return;
    }
    if (used == 0) {
        // Some bytes did not fit, so the stored header can never become complete. The sum is 64
        // bits wide so that a large len cannot wrap it.
        if (uint64_t(before) + len > kHeaderSize - 1) {
            Report(m_nSide == 0 ? HTTP_EVENT_BAD_REPLY : HTTP_EVENT_FAILED);
        }
        return;
    }
    m_HeaderState = HeaderState::Done;
    // Only this read can hold bytes past the header: an earlier one would have completed it.
    const uint32_t consumed = uint32_t(used) - before;
    const bool carriesData = m_nSide == 0 || m_bPost;  // a GET leg only ever sends once paired
    if (consumed < len && carriesData) {
        m_Leftover.assign(blk.GetData() + consumed, blk.GetData() + len);
    }
    Report(m_nSide == 1 && m_bPost ? HTTP_EVENT_TUNNEL_DONE : HTTP_EVENT_GET_DONE);
}

int CTransportHttp::ParseReply() {
    const std::string_view text(reinterpret_cast<const char*>(m_Header), m_dwHeaderLen);
    const size_t end = text.find(kHeaderEnd);
    if (end == std::string_view::npos) {
        return 0;
    }
    std::string_view line = text.substr(0, end);
    int status = -1;
    if (StartsWith(line, "HTTP/")) {
        line.remove_prefix(5);
        if (TakeVersion(line) && StartsWith(line, " ")) {
            line.remove_prefix(1);
            // For "200 OK" digits is 3 and next is a space; a status line ending right after the
            // number yields '\r'. The limit of three digits keeps stoi within range.
            const size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
            const char next = digits < line.size() ? line[digits] : '\r';
            if (digits > 0 && digits <= 3 && (next == ' ' || next == '\r')) {
                status = std::stoi(std::string(line.substr(0, digits)));
            }
        }
    }
    if (status == 407) {
        Report(HTTP_EVENT_PROXY_AUTH);
        return -1;
    }
    if (status != 200) {
        Report(HTTP_EVENT_BAD_REPLY);
        return -1;
    }
    const size_t headerLen = end + kHeaderEnd.size();
    // Checked only after the status, so an error reply is reported at once although no id follows
    // it.
    if (m_dwHeaderLen < headerLen + sizeof(m_Id)) {
        return 0;
    }
    std::memcpy(m_Id, m_Header + headerLen, sizeof(m_Id));
    return int(headerLen + sizeof(m_Id));
}

int CTransportHttp::ParseRequest() {
    const std::string_view text(reinterpret_cast<const char*>(m_Header), m_dwHeaderLen);
    const size_t end = text.find(kHeaderEnd);
    if (end == std::string_view::npos) {
        return 0;
    }
    std::string_view line = text.substr(0, text.find('\r'));
    bool valid = false;
    const size_t methodEnd = line.find(' ');
    const std::string_view method = line.substr(0, methodEnd);
    if (methodEnd != std::string_view::npos && (method == "GET" || method == "POST")) {
        m_bPost = method == "POST";
        line.remove_prefix(methodEnd + 1);
        const size_t uriEnd = line.find(' ');
        if (uriEnd != 0 && uriEnd != std::string_view::npos) {
            line.remove_prefix(uriEnd + 1);
            // Strips "HTTP/" and the version in turn; the line must then be empty, so trailing
            // text after "HTTP/1.1" is rejected.
            valid = StartsWith(line, "HTTP/") && (line.remove_prefix(5), TakeVersion(line)) && line.empty();
        }
    }
    if (!valid) {
        Report(HTTP_EVENT_FAILED);
        return -1;
    }
    const size_t headerLen = end + kHeaderEnd.size();
    if (!m_bPost) {
        std::string reply(kGetReply);
        // Appended by length because the id is raw binary and may contain zero bytes.
        reply.append(reinterpret_cast<const char*>(m_Id), sizeof(m_Id));
        if (SendOn(m_StubA.m_pTransport, reinterpret_cast<const uint8_t*>(reply.data()),
                   uint32_t(reply.size())) == -1) {
            Report(HTTP_EVENT_FAILED);
            return -1;
        }
        return int(headerLen);
    }
    if (m_dwHeaderLen < headerLen + sizeof(m_Id)) {
        return 0;
    }
    // The client returns the id it got on its GET, so from here on GetId names the connection to
    // pair with.
    std::memcpy(m_Id, m_Header + headerLen, sizeof(m_Id));
    return int(headerLen + sizeof(m_Id));
}

int CTransportHttp::SendRequest(bool post) {
    CTimeValue now;
    CTimeValue::GetTimeOfDay(now);
    char target[32];
    std::snprintf(target, sizeof(target), "%s:%d", m_Target.GetIPText(), int(m_Target.GetPort()));
    char uri[64];
    // A proxy gets the absolute URL, a direct server only the path. The longest case with an IPv4
    // target is 7 + 21 + 17 + 10 = 55 characters, which fits in 64.
    std::snprintf(uri, sizeof(uri), "%s%s/index.html?crap=%u", m_bProxied ? "http://" : "",
                  m_bProxied ? target : "", uint32_t(now.GetSec()));
    // Every field is bounded, so the request stays well under the 1,024 bytes a peer accepts.
    std::string request = std::string(post ? "POST" : "GET") + " " + uri + " HTTP/1.1\r\n";
    request += std::string("Host: ") + target + "\r\n";
    if (post) {
        request += "Content-Length: 9999999999999999\r\n";
    }
    request += "Connection: close\r\n";
    if (m_bProxied && m_Proxy.user[0] != '\0') {
        request += "Proxy-Authorization: Basic " + BasicCredentials(m_Proxy) + "\r\n";
    }
    request += "\r\n";
    if (post) {
        request.append(reinterpret_cast<const char*>(m_Id), sizeof(m_Id));
    }
    ITransport* leg = post ? m_StubB.m_pTransport : m_StubA.m_pTransport;
    return SendOn(leg, reinterpret_cast<const uint8_t*>(request.data()), uint32_t(request.size()));
}

int CTransportHttp::SendOn(ITransport* leg, const uint8_t* data, uint32_t len) {
    // The block holds its own copy, so callers may pass a local string. leg must not be null.
    CDataBlk* blk = new CDataBlk(len, 0);
    std::memcpy(blk->GetData(), data, len);
    blk->Append(len);
    const int result = leg->SendData(*blk);
    blk->Release();
    return result < 0 ? -1 : 0;
}

void CTransportHttp::Report(int event) {
    m_pEventSink->OnHttpEvent(event, this);  // the sink may disconnect us: nothing after this
}

void CTransportHttp::DropLegs(int reason) {
    for (CTransportStub* stub : {&m_StubA, &m_StubB}) {
        if (ITransport* leg = stub->m_pTransport) {
            // Cleared before Disconnect, so a nested call cannot disconnect the same leg twice.
            stub->m_pTransport = nullptr;
            leg->Disconnect(reason);
        }
    }
}
