/*
 * Declares the record of one camera's download and the manager that owns these records. The
 * manager raises download events to its sinks and is itself a sink of the window timer and of
 * camera and media state changes. The job map and the order list hold the same cameras and must
 * change together, which AppendCamera and Drop take care of.
 */
#pragma once
// Download jobs: counted from the frames the download panel feeds in, measured by a one-second
// window timer that runs while any job exists.
#include <map>
#include <vector>

#include "app/model/live/IWindowTimerMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/ICameraKernelMan.h"

// Lives from AppendCamera until RemoveCamera or FinishCamera.
struct PBDownJob {
    uint32_t mediaHandle = 0;
    PBDownInfo request;
    // In hundredths of a percent, from 0 to 10000.
    uint32_t percent = 0;
    // Second of the latest video frame inside the range; the begin of the range until one comes.
    TimeValue reached;
    // The byte rate last yielded by the ring.
    uint32_t bps = 0;
    CRateRing ring;
    // Tick count of the last measurement, meaningful once counting is set.
    uint32_t lastTick = 0;
    DataSizeInfo transferred;
    uint8_t state = 0;
    std::wstring stateText;
    // Set by the first audio or video frame; until then the timer passes the job over.
    bool counting = false;
    std::wstring failText;  // why the download's files could not be written; empty while they are
};

// Holds the two managers by plain pointer and uses both in its destructor, so they must outlive
// it.
class CPBDownMan : public IPBDownMan,
                   public IWindowTimerSink,
                   public ICameraStateChangeSink,
                   public ICameraMediaStateChangeSink {
public:
    CPBDownMan(IWindowTimerMan* windowTimerMan, ICameraKernelMan* cameraKernelMan);
    // Kills a running timer, so that no tick reaches a dead manager.
    ~CPBDownMan() override;

    // These only notify the sinks; the job has to be changed before they are called.
    void OnPBDownAppendCamera(uint32_t camera) override;
    void OnPBDownRemoveCamera(uint32_t camera) override;
    void OnPBDownFinishCamera(uint32_t camera) override;
    void OnPBDownFlowRate(uint32_t camera) override;
    void OnPBDownPercent(uint32_t camera) override;
    void OnPBDownTime(uint32_t camera) override;
    void OnPBDownBPS(uint32_t camera) override;
    void OnPBDownState(uint32_t camera) override;
    void OnPBDownStateText(uint32_t camera) override;

    void AppendCamera(uint32_t camera, uint32_t mediaHandle, const PBDownInfo* request) override;
    void RemoveCamera(uint32_t camera) override;
    void FinishCamera(uint32_t camera) override;
    bool IsDownloading(uint32_t camera) override { return m_jobs.count(camera) != 0; }
    int GetCount() override { return static_cast<int>(m_jobs.size()); }
    uint32_t GetCamera(int index) override;
    bool CountData(uint32_t camera, const MediaFrame* frame) override;
    PBDownInfo GetRequest(uint32_t camera) override;
    DataSizeInfo GetFlowRate(uint32_t camera) override;
    uint32_t GetPercent(uint32_t camera) override;
    TimeValue GetTime(uint32_t camera) override;
    uint32_t GetBPS(uint32_t camera) override;
    uint8_t GetState(uint32_t camera) override;
    std::wstring GetStateText(uint32_t camera) override;
    void SetFailText(uint32_t camera, const std::wstring& text) override;

    void OnWindowTimer(uint32_t timerId) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraMediaStateChange(uint32_t camera) override;

private:
    const PBDownJob* Find(uint32_t camera) const;
    void Drop(uint32_t camera);
    void UpdateState(uint32_t camera);
    uint8_t StateOf(uint32_t camera);
    std::wstring StateTextOf(uint32_t camera);

    IWindowTimerMan* m_windowTimerMan;
    ICameraKernelMan* m_cameraKernelMan;
    // 0 while no timer runs.
    uint32_t m_timerId = 0;
    std::map<uint32_t, PBDownJob> m_jobs;
    // The keys of m_jobs in the order they were appended, for GetCamera.
    std::vector<uint32_t> m_order;
};
