/*
 * Runs one LAN search at a time on a single thread, driven by the messages of a hidden window. The
 * search request goes to a multicast group and, as a probe, to the hosts of a sweep. Each accepted
 * reply makes a pending device, detail queries ask for its capabilities, and the device timer
 * hands it to the sink. The search ends once the sweep is at 100 percent and nothing is pending. A
 * sink call may stop, restart or delete the worker, so code after one checks m_alive and then
 * m_kind, which is 0 while no search runs.
 */
#include "app/devices/CameraLocalSearchImp.h"

#include <stdexcept>

#include "app/devices/HiddenWindow.h"
#include "app/devices/SearchPackets.h"
#include "base/TextConv.h"
#include "platform/clock.h"
#include "platform/winmsg.h"

namespace CameraSearchMan {

namespace {

constexpr uint32_t kRequestGroup = 0xEC050716;  // 236.5.7.22: requests and detail queries go here
constexpr uint32_t kReplyGroup = 0xEC050717;    // 236.5.7.23: joined on every interface
constexpr UINT kSocketMessage = WM_APP + 1;
constexpr UINT kPaceMessage = WM_APP + 2;
constexpr UINT_PTR kRequestTimer = 1;  // the search request again, every 2 s
constexpr UINT_PTR kDeviceTimer = 2;   // detail queries and reports, every 500 ms
constexpr UINT_PTR kFinishTimer = 3;   // the end, 100 ms after the last report and tick
// These two values match the bits kSearchMulticast and kSearchProbes, so OnReply can test a
// socket's kind directly against m_kind.
constexpr uint32_t kSocketGroup = 1;
constexpr uint32_t kSocketProbe = 2;
// A device with known detail still waits until it is older than this, which leaves time for a
// probe answer to correct its address before the report.
constexpr uint32_t kReportAfterMs = 1000;
constexpr uint32_t kGiveUpDetailAfterMs = 5000;
// Larger than the biggest UDP payload over IPv4 (65507 bytes), so a datagram is never cut.
constexpr size_t kReceiveBytes = 65536;

std::string AddressToText(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Milliseconds since `since`, right across the wrap of the 32-bit tick.
uint32_t Elapsed(uint32_t since) {
    // Unsigned subtraction does it: since 0xFFFFFFF0 and a tick of 0x10 give 0x20, 32 ms.
    return GetTickCount() - since;
}

}  // namespace

CCameraLocalSearchImp::CCameraLocalSearchImp(ICameraLocalSearchImpSink* sink,
                                             const CameraLocalSearchOptions& options)
    : m_sink(sink), m_options(options) {
    // Made without an owner, so WindowProc leaves its messages to the default handling until the
    // constructor has succeeded.
    m_window = WindowClass().Create(nullptr);
    if (m_window == nullptr) {
        throw std::runtime_error("no window for the LAN search");
    }
    m_addresses = m_options.addresses ? m_options.addresses() : zplat::LocalIPv4Addresses();
    for (uint32_t address : m_addresses) {
        // The first nonzero address becomes the Source of every packet, also of those sent through
        // other interfaces.
        if (address != 0) {
            m_localAddress = address;
            break;
        }
    }
    if (m_localAddress == 0) {
        // The destructor does not run after a throwing constructor, so the window must be given
        // back here.
        Release();
        throw std::runtime_error("no interface address for the LAN search");
    }
    CPutBuffer out(m_request, sizeof m_request);
    CameraSearchHeader request;
    request.Command = kCommandSearch;
    request.Source = m_localAddress;
    WriteSearchHeader(request, out);
    for (uint32_t address : m_addresses) {
        auto socket = std::make_unique<CZkSocket>();
        socket->SetWindow(m_window, kSocketMessage);
        // JoinGroup must stay left of the ||: with the operands swapped, the first success would
        // keep the later interfaces from joining.
        m_groupReady = socket->JoinGroup(kReplyGroup, m_options.groupPort, address) || m_groupReady;
        m_groupSockets.push_back(std::move(socket));
    }
    m_scan.SetWindow(m_window, kSocketMessage, kPaceMessage);
    m_probeReady = m_scan.Open(m_addresses, m_options.probePort);
    if (!m_groupReady && !m_probeReady) {
        Release();
        throw std::runtime_error("no usable socket for the LAN search");
    }
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// The destructor can run inside a sink call. The callers further up the stack hold their own copy
// of the m_alive pointer and see false there, without touching the dead object.
CCameraLocalSearchImp::~CCameraLocalSearchImp() {
    *m_alive = false;
    Stop();
    Release();
}

void CCameraLocalSearchImp::Release() {
    m_scan.StopProgress();
    m_groupSockets.clear();
    WindowClass().Destroy(m_window);
    m_window = nullptr;
}

void CCameraLocalSearchImp::KillTimers() {
    KillTimer(m_window, kRequestTimer);
    KillTimer(m_window, kFinishTimer);
    KillTimer(m_window, kDeviceTimer);
}

// Also restarts a running search: its devices are forgotten, reported or not. m_kind has to be set
// before SendSearchRequest, which sends nothing without the multicast bit.
void CCameraLocalSearchImp::Start(int kind) {
    m_kind = kind;
    KillTimers();
    m_pending = 0;
    m_percent = 0;
    m_devices.clear();
    m_deviceAddresses.clear();
    SendSearchRequest();
    m_scan.StopProgress();
    // Kind 3 uses both methods; kind 1 leaves the sweep without a probe, so it only counts the
    // percent.
    if (m_probeReady && (kind & kSearchProbes) != 0) {
        m_scan.SetProbe(m_request, sizeof m_request);
    } else {
        m_scan.SetProbe(nullptr, 0);
    }
    // The sweep runs either way: it paces the whole search.
    m_scan.StartProgress(m_options.paceMs);
    SetTimer(m_window, kRequestTimer, 2000, nullptr);
    SetTimer(m_window, kDeviceTimer, 500, nullptr);
}

// With m_kind at 0 and the devices gone, messages still in the queue have no effect: ticks and the
// device timer return early, replies match no method and details find no device.
void CCameraLocalSearchImp::Stop() {
    m_kind = 0;
    m_scan.StopProgress();
    // KillTimer with a null window would address the thread's own timers instead.
    if (m_window != nullptr) {
        KillTimers();
    }
    m_pending = 0;
    m_devices.clear();
    m_deviceAddresses.clear();
}

void CCameraLocalSearchImp::SendSearchRequest() {
    if (!m_groupReady || (m_kind & kSearchMulticast) == 0) {
        return;
    }
    // One copy per bound socket, so that the request leaves through each interface that joined.
    for (auto& socket : m_groupSockets) {
        if (socket->IsBound()) {
            socket->SendTo(m_request, sizeof m_request, kRequestGroup, m_options.groupPort);
        }
    }
}

LRESULT CCameraLocalSearchImp::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = DeviceWindow::OwnerOf<CCameraLocalSearchImp>(hwnd);
    if (self == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_TIMER:
            self->OnTimer(wParam);
            return 0;
        case kSocketMessage:
            self->OnSocketEvent(static_cast<SOCKET>(wParam), lParam);
            return 0;
        case kPaceMessage:
            self->OnPaceTick(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void CCameraLocalSearchImp::OnTimer(UINT_PTR id) {
    if (id == kRequestTimer) {
        SendSearchRequest();
        return;
    }
    if (id == kFinishTimer) {
        // Stop comes first, so the sink may start a new search or delete the worker from its call.
        // Nothing of the worker is touched afterwards.
        Stop();
        m_sink->OnSearchFinish();
        return;
    }
    if (id != kDeviceTimer || m_kind == 0) {
        return;
    }
    // The ids are gathered first because Report calls the sink, which may clear m_devices and
    // would break a loop running over it.
    std::vector<uint32_t> due;
    for (auto& [deviceId, device] : m_devices) {
        const uint32_t age = Elapsed(device.firstSeen);
        if (!device.detailKnown) {
            // A device without detail is asked again on each 500 ms tick up to an age of 5000 ms,
            // then reported with its capabilities still zero.
            if (age > kGiveUpDetailAfterMs) {
                due.push_back(deviceId);
            } else {
                SendDetailQuery(deviceId);
            }
        } else if (!device.reported && age > kReportAfterMs) {
            due.push_back(deviceId);
        }
    }
    for (uint32_t deviceId : due) {
        if (!Report(deviceId)) {
            return;
        }
    }
    CheckFinish();
}

bool CCameraLocalSearchImp::Report(uint32_t deviceId) {
    // Looked up afresh for each id: a sink that restarts the search with the same kind passes the
    // check below, and the old ids must then simply be missed.
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end() || it->second.reported) {
        return true;
    }
    FoundDevice& device = it->second;
    // Set even when no detail came, since OnTimer would otherwise keep sending queries for this
    // device.
    device.detailKnown = true;
    device.reported = true;
    --m_pending;
    const std::shared_ptr<bool> alive = m_alive;
    const int kind = m_kind;
    // The record lies in m_devices, so the sink must not use the reference after it has stopped or
    // restarted the search.
    m_sink->OnDeviceFound(device.record);
    // The order matters: m_kind may only be read once *alive has shown that the object still
    // exists.
    return *alive && m_kind == kind;
}

void CCameraLocalSearchImp::CheckFinish() {
    if (m_kind == 0) {
        return;
    }
    // A device found during the last 100 ms raises m_pending and so cancels the finish timer here.
    if (m_percent < 100 || m_pending > 0) {
        KillTimer(m_window, kFinishTimer);
    } else {
        // Setting a running timer starts its 100 ms anew. The device timer calls this only every
        // 500 ms, so the finish timer gets its chance to fire.
        SetTimer(m_window, kFinishTimer, 100, nullptr);
    }
}

void CCameraLocalSearchImp::OnPaceTick(int percent, int host) {
    if (m_kind == 0) {
        return;
    }
    m_percent = percent < 100 ? percent : 100;
    // The probe goes out before the sink is told, as the worker may be gone after that call.
    if (m_scan.HasProbe()) {
        m_scan.SendProbe(host);
    }
    const std::shared_ptr<bool> alive = m_alive;
    const int kind = m_kind;
    m_sink->OnSearchPercent(m_percent);
    if (*alive && m_kind == kind) {
        CheckFinish();
    }
}

// Returns 0 for a socket that belongs to neither group, and OnReply drops what came through it.
uint32_t CCameraLocalSearchImp::SocketKind(SOCKET s) const {
    if (m_groupReady) {
        for (const auto& socket : m_groupSockets) {
            if (socket->IsBound() && socket->GetHandle() == s) {
                return kSocketGroup;
            }
        }
    }
    return m_probeReady && m_scan.HasSocket(s) ? kSocketProbe : 0;
}

void CCameraLocalSearchImp::OnSocketEvent(SOCKET s, LPARAM event) {
    if (WSAGETSELECTEVENT(event) != FD_READ) {
        return;
    }
    if (m_receive.empty()) {
        m_receive.resize(kReceiveBytes);
    }
    // Worker and socket are checked again before each read, because an event can still be queued
    // when its socket is already closed.
    const std::shared_ptr<bool> alive = m_alive;
    // Bounded so that a flood cannot hold the thread; the selection brings the rest.
    for (int i = 0; i < 256 && *alive && CZkSocket::FromHandle(s) != nullptr; ++i) {
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int got =
            recvfrom(s, reinterpret_cast<char*>(m_receive.data()), static_cast<int>(m_receive.size()), 0,
                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            // Neither error means the queue is empty. A reset reports that an earlier send met a
            // closed port, which is common when sweeping hosts, so reading goes on.
            if (WSAGetLastError() == WSAECONNRESET || WSAGetLastError() == WSAEMSGSIZE) {
                continue;
            }
            return;
        }
        OnDatagram(s, m_receive.data(), static_cast<size_t>(got), ntohl(from.sin_addr.s_addr));
    }
}

void CCameraLocalSearchImp::OnDatagram(SOCKET s, const uint8_t* data, size_t length, uint32_t from) {
    CameraSearchHeader header;
    if (!ReadSearchHeader(data, length, header)) {
        return;
    }
    const uint8_t* body = data + kSearchHeaderSize;
    // Relies on ReadSearchHeader refusing anything shorter than the header; the unsigned
    // subtraction would wrap otherwise.
    const size_t bodyLength = length - kSearchHeaderSize;
    if (header.Command == kCommandSearchReply) {
        OnReply(s, header.Source, body, bodyLength, from);
    } else if (header.Command == kCommandDetail) {
        OnDetail(s, header.Source, body, bodyLength, from);
    }
}

void CCameraLocalSearchImp::OnReply(SOCKET s, uint32_t deviceId, const uint8_t* body, size_t length,
                                    uint32_t from) {
    const uint32_t kind = SocketKind(s);
    // Only answers by a method in use count: in a search of kind 2, a reply on a group socket
    // gives 1 & 2 = 0 and is dropped.
    if ((kind & static_cast<uint32_t>(m_kind)) == 0 || deviceId == 0) {
        return;
    }
    // A new id from an address that already answered is not a new device, and the list is full
    // at its bound: both are dropped before anything is read or kept.
    const bool known = m_devices.count(deviceId) != 0;
    if (!known && (m_deviceAddresses.count(from) != 0 || m_devices.size() >= kMostFoundDevices)) {
        return;
    }
    CameraSearchReply reply;
    if (!ReadSearchReply(body, length, reply)) {
        return;
    }
    if (known) {
        UpdateKnown(deviceId, kind, from, s);
        return;
    }
    FoundDevice device;
    device.firstSeen = GetTickCount();
    device.address = from;
    device.socketKinds = kind;
    device.socket = s;
    CameraSearchRecord& r = device.record;
    r.Kind = reply.IsKind2() ? 2 : 1;
    r.DeviceId = deviceId;
    r.Serial = reply.Serial;
    r.Name = Utf8ToWide(reply.Name);
    r.Address = AddressToText(from);
    r.Port = reply.Port;
    r.KeyShift = reply.KeyShift;
    std::copy(std::begin(reply.CheckValue), std::end(reply.CheckValue), r.CheckValue);
    std::copy(std::begin(reply.Challenge), std::end(reply.Challenge), r.Challenge);
    // Kind 2 needs no detail query and is due as soon as it is over a second old.
    device.detailKnown = r.Kind == 2;
    m_devices.emplace(deviceId, std::move(device));
    m_deviceAddresses.insert(from);
    ++m_pending;
    // The device was moved into the map, so r's texts may be empty by now; Kind is a plain integer
    // and keeps its value. The query must follow the emplace, because it looks the device up.
    if (r.Kind == 1) {
        SendDetailQuery(deviceId);
    }
    CheckFinish();
}

// Notes another way to a known device. Found by multicast (1) and then answering a probe (2), it
// takes over the new address and socket and ends with 3; later answers no longer move it.
void CCameraLocalSearchImp::UpdateKnown(uint32_t deviceId, uint32_t kind, uint32_t address, SOCKET s) {
    auto it = m_devices.find(deviceId);
    if (address == 0 || address == 0xFFFFFFFFu || it == m_devices.end()) {
        return;
    }
    FoundDevice& device = it->second;
    // A unicast answer says best where the device is.
    if ((device.socketKinds & kSocketProbe) == 0 && (kind & kSocketProbe) != 0) {
        device.address = address;
        // The old address stays in the set too, so neither can bring in a second device id.
        m_deviceAddresses.insert(address);
        device.record.Address = AddressToText(address);
        if (s != INVALID_SOCKET) {
            device.socket = s;
        }
    }
    device.socketKinds |= kind;
}

void CCameraLocalSearchImp::SendDetailQuery(uint32_t deviceId) {
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end()) {
        return;
    }
    // The query leaves through the socket the device answered on. If that is gone nothing is sent,
    // and the device timer tries again.
    CZkSocket* socket = CZkSocket::FromHandle(it->second.socket);
    if (socket == nullptr) {
        return;
    }
    WriteDetailQuery(m_detailQuery);
    uint8_t datagram[kSearchHeaderSize + kDetailQueryBodySize];
    CPutBuffer out(datagram, sizeof datagram);
    CameraSearchHeader header;
    header.Command = kCommandDetail;
    header.Source = m_localAddress;
    // Names the one device meant, since the copy to the group reaches others as well.
    header.Target = deviceId;
    WriteSearchHeader(header, out);
    out.PutBlock(m_detailQuery, sizeof m_detailQuery);
    socket->SendTo(datagram, sizeof datagram, it->second.address, m_options.probePort);
    // A search without the multicast method sends nothing to the group.
    if ((m_kind & kSearchMulticast) != 0) {
        socket->SendTo(datagram, sizeof datagram, kRequestGroup, m_options.groupPort);
    }
}

void CCameraLocalSearchImp::OnDetail(SOCKET s, uint32_t deviceId, const uint8_t* body, size_t length,
                                     uint32_t from) {
    auto it = m_devices.find(deviceId);
    CameraSearchDetail detail;
    // Detail counts only for a device found and not yet reported; after the report it would no
    // longer reach the sink.
    if (deviceId == 0 || it == m_devices.end() || it->second.reported ||
        !ReadDetailReply(body, length, detail)) {
        return;
    }
    it->second.record.Caps = DecodeCapabilities(detail.Capabilities, detail.Capabilities2);
    it->second.detailKnown = true;
    UpdateKnown(deviceId, SocketKind(s), from, s);
}

DeviceWindow::CHiddenWindowClass& CCameraLocalSearchImp::WindowClass() {
    static DeviceWindow::CHiddenWindowClass windowClass(&CCameraLocalSearchImp::WindowProc,
                                                        L"camerasearchman camlocalsearch");
    return windowClass;
}

}  // namespace CameraSearchMan
