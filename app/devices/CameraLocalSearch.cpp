/*
 * Runs a search for cameras on the local network and keeps what it finds. Search starts a worker,
 * which reports back through the On... methods; these store each new camera under an ID made from
 * its serial number and pass the news to the sink. Reports count only while m_searching is set, so
 * late ones after Stop are dropped. Found cameras outlast Stop and Close and can be looked up
 * until the next Search clears them.
 */
#include "app/devices/CameraLocalSearch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/devices/SearchPackets.h"
#include "serverconn/CameraSerial.h"

namespace CameraSearchMan {

CCameraLocalSearch::CCameraLocalSearch(ICameraLocalSearchSink* sink, const CameraLocalSearchOptions& options)
    : m_sink(sink), m_options(options) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

CCameraLocalSearch::~CCameraLocalSearch() {
    Stop();
    m_cameras.clear();
    // The worker goes before WSACleanup, so its shutdown still finds Winsock started.
    m_worker.reset();
    m_info.reset();
    WSACleanup();
}

bool CCameraLocalSearch::Search(int kind) {
    Stop();
    m_cameras.clear();
    if (!m_worker) {
        try {
            m_worker = std::make_unique<CCameraLocalSearchImp>(static_cast<ICameraLocalSearchImpSink*>(this),
                                                               m_options);
        } catch (const std::exception&) {
            // The earlier results are already gone here, and m_searching stays false.
            return false;
        }
    }
    m_worker->Start(kind);
    m_searching = true;
    return true;
}

void CCameraLocalSearch::Stop() {
    if (m_worker) {
        m_worker->Stop();
    }
    m_searching = false;
    m_percent = 0;
}

void CCameraLocalSearch::Close() {
    Stop();
    // The next Search builds a new worker.
    m_worker.reset();
}

// Every successful call fills the same m_info, so a later call overwrites what an earlier pointer
// shows.
const CameraSearchInfo* CCameraLocalSearch::GetCameraInfo(int cameraId) {
    auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end()) {
        return nullptr;
    }
    if (!m_info) {
        m_info = std::make_unique<CameraSearchInfo>();
    }
    const CameraSearchRecord& r = it->second;
    CameraSearchInfo& info = *m_info;
    info.Kind = r.Kind;
    info.CameraId = cameraId;
    info.Serial = r.Serial.c_str();
    info.Name = r.Name.c_str();
    info.Address = r.Address.c_str();
    info.Port = r.Port;
    info.Caps = r.Caps;
    return m_info.get();
}

// False also comes back for an unknown camera, not only for one whose 16 check bytes are all zero.
bool CCameraLocalSearch::HasPassword(int cameraId) {
    auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end()) {
        return false;
    }
    const uint8_t* check = it->second.CheckValue;
    return std::any_of(check, check + 16, [](uint8_t b) { return b != 0; });
}

bool CCameraLocalSearch::CheckPassword(int cameraId, const char* password) {
    auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end()) {
        return false;
    }
    const CameraSearchRecord& r = it->second;
    return CheckDevicePassword(r.KeyShift, r.CheckValue, r.Challenge, password != nullptr ? password : "");
}

void CCameraLocalSearch::OnDeviceFound(const CameraSearchRecord& record) {
    if (!m_searching) {
        return;
    }
    const int cameraId = static_cast<int>(ServerConn::CameraSerialToID(record.Serial));
    // ID 0 is not accepted, and for a repeated camera the first record stays and the sink is not
    // told again.
    if (cameraId == 0 || m_cameras.count(cameraId) != 0) {
        return;
    }
    // Stored before the sink is told, so the sink can look the camera up from inside
    // OnCameraFound.
    m_cameras.emplace(cameraId, record);
    m_sink->OnCameraFound(cameraId);
}

void CCameraLocalSearch::OnSearchPercent(int percent) {
    if (!m_searching) {
        return;
    }
    m_percent = std::min(percent, 100);
    m_sink->OnSearchPercent(m_percent);
}

void CCameraLocalSearch::OnSearchFinish() {
    if (!m_searching) {
        return;
    }
    // Stopping first lets the sink start a new search from its callback without this method
    // undoing it; it also puts the percentage back to 0.
    Stop();
    m_sink->OnSearchFinish();
}

ICameraLocalSearch* CreateCameraLocalSearch(ICameraLocalSearchSink* sink,
                                            const CameraLocalSearchOptions& options) {
    try {
        return new CCameraLocalSearch(sink, options);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool ReleaseCameraLocalSearch(ICameraLocalSearch* search) {
    // The cast gives null for a null pointer or another implementation, and then nothing is
    // deleted.
    auto* front = dynamic_cast<CCameraLocalSearch*>(search);
    if (front == nullptr) {
        return false;
    }
    delete front;
    return true;
}

}  // namespace CameraSearchMan
