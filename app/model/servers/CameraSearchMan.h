#pragma once
// The LAN camera search front (see ICameraSearchMan.h) over the search object of app/devices,
// which the program hands in as a create/release pair, so the model does not link the search.
#include <cstdint>
#include <functional>

#include "app/config/RegisterMan.h"
#include "app/devices/ICameraLocalSearch.h"
#include "app/model/servers/ICameraSearchMan.h"

struct CameraLocalSearchFactory {
    std::function<CameraSearchMan::ICameraLocalSearch*(CameraSearchMan::ICameraLocalSearchSink*)> create;
    std::function<void(CameraSearchMan::ICameraLocalSearch*)> release;
};

// The pair the root hands every camera-search manager it makes; the program sets it before the
// root is built. Without one, no search starts and no device is known.
void SetCameraLocalSearchFactory(CameraLocalSearchFactory factory);
const CameraLocalSearchFactory& GetCameraLocalSearchFactory();

class CCameraSearchMan : public ISingletonBase,
                         public ICameraSearchMan,
                         public CameraSearchMan::ICameraLocalSearchSink {
public:
    explicit CCameraSearchMan(const CameraLocalSearchFactory& factory);
    ~CCameraSearchMan() override;
    CCameraSearchMan(const CCameraSearchMan&) = delete;
    CCameraSearchMan& operator=(const CCameraSearchMan&) = delete;

    void OnCameraSearch(int deviceId) override;
    void OnCameraSearchPercent(int percent) override;
    void OnCameraSearchFinish() override;
    void SetSearchEnabled(bool enabled) override;
    bool GetSearchEnabled() override { return m_enabled; }
    bool StartSearch() override;
    void StopSearch() override;
    void CheckSearchTimeout() override;
    bool IsSearching(int* idleMs) override;
    int GetSearchPercent() override;
    LocalServerInfo GetSearchResult(int deviceId) override;
    bool HasDevicePassword(int deviceId) override;
    bool CheckDevicePassword(int deviceId, const std::string& password) override;

    void OnCameraFound(int cameraId) override { OnCameraSearch(cameraId); }
    void OnSearchPercent(int percent) override { OnCameraSearchPercent(percent); }
    void OnSearchFinish() override;

private:
    void BecomeIdle();

    std::function<void(CameraSearchMan::ICameraLocalSearch*)> m_release;
    CameraSearchMan::ICameraLocalSearch* m_search = nullptr;
    bool m_enabled = true;
    bool m_idle = false;
    uint32_t m_idleSince = 0;
};
