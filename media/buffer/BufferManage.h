/*
 * Declares a manager that ties a map of camera buffers to one window timer, from which due frames
 * pass to the observers. Removal during a tick parks a buffer instead of freeing it, so members
 * that touch m_cameras have to allow for being called from inside a sink.
 */
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "media/buffer/CameraBuffer.h"
#include "media/buffer/IBufferManage.h"
#include "platform/windowclass.h"

namespace BufferMan {

class CBufferManage : public IBufferManage, public zelk::IZelkObservable<IBufferManageSink> {
public:
    static constexpr UINT_PTR kTimerId = 100;
    // Milliseconds, the shortest period SetTimer honours.
    static constexpr UINT kTimerPeriod = 10;

    CBufferManage();
    ~CBufferManage() override;

    bool Register(IBufferManageSink* sink) override;
    void Unregister(IBufferManageSink* sink) override;
    bool RemoveCamera(int camera) override;
    void RemoveAllCameras() override;
    bool ClearCamera(int camera) override;
    void ClearAllCameras() override;
    bool SetCameraSpeed(int camera, double speed) override;
    void SetSpeed(double speed) override;
    bool AddCamera(int camera, uint32_t mediaHandle, uint32_t bufferSize) override;
    bool SetCameraBufferSize(int camera, uint32_t size) override;
    bool StartCamera(int camera) override;
    bool StopCamera(int camera) override;
    uint32_t GetCameraBufferSize(int camera) override;
    uint32_t GetCameraFillPercent(int camera) override;
    double GetCameraSpeed(int camera) override;
    bool IsCameraEmpty(int camera) override;
    bool IsCameraBuffered(int camera) override;
    bool HasCamera(int camera) override;
    bool IsCameraStarted(int camera) override;
    bool InputData(int camera, const BufferFrame* frame) override;
    const BufferFrame* PopCameraFrame(int camera) override;
    const BufferFrame* PeekCameraFrame(int camera) override;

    HWND Window() const { return m_window; }
    // Drains every started camera's due frames into the sinks.
    void OnTick();

private:
    // The observable base is a sink too; its own sink method is never called.
    void OnBufferMediaData(int, const BufferFrame*) override {}

    struct Entry {
        std::unique_ptr<CCameraBuffer> buffer;
        // InputData refuses a frame that carries another handle.
        uint32_t mediaHandle = 0;
        bool started = false;
    };

    // Null for an unknown camera. The pointer goes stale once the camera is removed or replaced.
    CCameraBuffer* Find(int camera);
    void CountStarted(int delta);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    zplat::CWindowClassUse m_class;
    HWND m_window = nullptr;
    // Ordered by key, which lets OnTick carry on after the camera it has just served.
    std::map<int, Entry> m_cameras;
    // Must equal the number of entries with started set; change both together, or the timer
    // outlives its need or stops too early.
    int m_startedCount = 0;
    // 0 while no timer runs.
    UINT_PTR m_timer = 0;
    // Buffers removed while a tick hands out their frames; freed when the tick ends.
    bool m_ticking = false;
    std::vector<std::unique_ptr<CCameraBuffer>> m_retired;
};

}  // namespace BufferMan
