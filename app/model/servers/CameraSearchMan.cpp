/*
 * Runs LAN camera searches on a single search object made by the factory, and passes its findings,
 * progress and end to the sinks. When a search ends the idle clock starts, and CheckSearchTimeout,
 * which has to be called repeatedly from outside, closes the search object once it has been idle
 * long enough. m_idle tells whether that clock counts, and m_idleSince when it began.
 */
#include "app/model/servers/CameraSearchMan.h"

#include "app/core/MediaConversions.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kIdleReleaseMs = 5000;
constexpr int kDefaultServerPort = 3478;

CameraLocalSearchFactory g_factory;

}  // namespace

void SetCameraLocalSearchFactory(CameraLocalSearchFactory factory) {
    g_factory = std::move(factory);
}

const CameraLocalSearchFactory& GetCameraLocalSearchFactory() {
    return g_factory;
}

// No worker runs until the first search.
CCameraSearchMan::CCameraSearchMan(const CameraLocalSearchFactory& factory) : m_release(factory.release) {
    // Both functions are required, so an object that could not be released is never made.
    if (factory.create && factory.release)
        m_search = factory.create(this);
    if (m_search != nullptr)
        m_search->Close();
    m_idleSince = GetTickCount();
}

CCameraSearchMan::~CCameraSearchMan() {
    if (m_search != nullptr)
        m_release(m_search);
}

void CCameraSearchMan::OnCameraSearch(int deviceId) {
    Notify(zelk::COperator<ICameraSearchSink, &ICameraSearchSink::OnCameraSearch, int>(deviceId));
}
void CCameraSearchMan::OnCameraSearchPercent(int percent) {
    Notify(zelk::COperator<ICameraSearchPercentSink, &ICameraSearchPercentSink::OnCameraSearchPercent, int>(
        percent));
}
void CCameraSearchMan::OnCameraSearchFinish() {
    Notify(zelk::COperator<ICameraSearchFinishSink, &ICameraSearchFinishSink::OnCameraSearchFinish>());
}

void CCameraSearchMan::BecomeIdle() {
    // From here on CheckSearchTimeout may close the search object.
    m_idle = true;
    m_idleSince = GetTickCount();
}

void CCameraSearchMan::SetSearchEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled)
        StopSearch();
}

bool CCameraSearchMan::StartSearch() {
    // A running search is ended first, so each start is a fresh one. If the new one fails to
    // start, the idle clock keeps running from that stop.
    StopSearch();
    if (m_search == nullptr ||
        !m_search->Search(CameraSearchMan::kSearchMulticast | CameraSearchMan::kSearchProbes))
        return false;
    m_idle = false;
    return true;
}

void CCameraSearchMan::StopSearch() {
    // Only a running search starts the clock, so repeated stops do not postpone the release.
    if (m_search != nullptr && m_search->IsSearching()) {
        m_search->Stop();
        BecomeIdle();
    }
}

// Tick differences are taken modulo 2^32, so the counter's wrap does not stop the timeout.
void CCameraSearchMan::CheckSearchTimeout() {
    // Idle since tick 4294967000 and asked at tick 4705, the difference is 296 + 4705 = 5001 ms,
    // which is past the limit.
    if (m_search == nullptr || m_search->IsSearching() || !m_idle ||
        GetTickCount() - m_idleSince < kIdleReleaseMs)
        return;
    m_search->Close();
    // Keeps Close from being repeated at each later check; the object remains for the next
    // StartSearch.
    m_idle = false;
    m_idleSince = GetTickCount();
}

// The optional idle time is 0 during a search and also after the release.
bool CCameraSearchMan::IsSearching(int* idleMs) {
    const bool searching = m_search != nullptr && m_search->IsSearching();
    if (idleMs != nullptr)
        *idleMs = !searching && m_idle ? static_cast<int>(GetTickCount() - m_idleSince) : 0;
    return searching;
}

int CCameraSearchMan::GetSearchPercent() {
    return m_search != nullptr ? m_search->GetPercent() : 0;
}

LocalServerInfo CCameraSearchMan::GetSearchResult(int deviceId) {
    const CameraSearchMan::CameraSearchInfo* info =
        m_search != nullptr ? m_search->GetCameraInfo(deviceId) : nullptr;
    if (info == nullptr)
        return LocalServerInfo();
    LocalServerInfo out = FromCameraSearchInfo(*info);
    // The result carries this port whatever the conversion left there.
    out.port = kDefaultServerPort;
    return out;
}

bool CCameraSearchMan::HasDevicePassword(int deviceId) {
    return m_search != nullptr && m_search->HasPassword(deviceId);
}

bool CCameraSearchMan::CheckDevicePassword(int deviceId, const std::string& password) {
    return m_search != nullptr && m_search->CheckPassword(deviceId, password.c_str());
}

void CCameraSearchMan::OnSearchFinish() {
    StopSearch();
    // StopSearch does nothing if the search already counts as ended, so the clock is started here
    // in any case. It comes before the sinks: one that starts a new search must not have it marked
    // idle afterwards.
    BecomeIdle();
    OnCameraSearchFinish();
}
