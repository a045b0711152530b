#pragma once
// The front of the LAN search: it makes the worker when a search starts, keeps the cameras found
// by camera id (the first device of a camera wins) and tells the model about each one once.
#include <map>
#include <memory>

#include "app/devices/CameraLocalSearchImp.h"
#include "app/devices/ICameraLocalSearch.h"

namespace CameraSearchMan {

class CCameraLocalSearch : public ICameraLocalSearch, private ICameraLocalSearchImpSink {
public:
    CCameraLocalSearch(ICameraLocalSearchSink* sink, const CameraLocalSearchOptions& options);
    ~CCameraLocalSearch() override;

    bool Search(int kind) override;
    void Stop() override;
    void Close() override;
    bool IsSearching() override { return m_searching; }
    int GetPercent() override { return m_percent; }
    const CameraSearchInfo* GetCameraInfo(int cameraId) override;
    bool HasPassword(int cameraId) override;
    bool CheckPassword(int cameraId, const char* password) override;

private:
    void OnDeviceFound(const CameraSearchRecord& record) override;
    void OnSearchPercent(int percent) override;
    void OnSearchFinish() override;

    ICameraLocalSearchSink* m_sink;
    CameraLocalSearchOptions m_options;
    std::unique_ptr<CCameraLocalSearchImp> m_worker;
    bool m_searching = false;
    int m_percent = 0;
    std::map<int, CameraSearchRecord> m_cameras;
    std::unique_ptr<CameraSearchInfo> m_info;
};

}  // namespace CameraSearchMan
