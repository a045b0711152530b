#pragma once
// The frame buffer manager: one paced buffer per camera, released to the sinks on a 10 ms window
// timer of the creating thread.
#include "base/ZelkObservable.h"
#include "media/buffer/BufferFrame.h"

namespace BufferMan {

namespace zelk {
template <class Sink>
using IZelkObservable = ::zelk::IZelkObservable<Sink>;
}  // namespace zelk

struct IBufferManageSink {
    // The frame points into the camera buffer's own memory: valid for this call only.
    virtual void OnBufferMediaData(int camera, const BufferFrame* frame) = 0;

protected:
    ~IBufferManageSink() = default;
};

struct IBufferManage {
    virtual bool Register(IBufferManageSink* sink) = 0;
    virtual void Unregister(IBufferManageSink* sink) = 0;
    virtual bool RemoveCamera(int camera) = 0;
    virtual void RemoveAllCameras() = 0;
    virtual bool ClearCamera(int camera) = 0;
    virtual void ClearAllCameras() = 0;
    virtual bool SetCameraSpeed(int camera, double speed) = 0;
    virtual void SetSpeed(double speed) = 0;
    virtual bool AddCamera(int camera, uint32_t mediaHandle, uint32_t bufferSize) = 0;
    virtual bool SetCameraBufferSize(int camera, uint32_t size) = 0;
    virtual bool StartCamera(int camera) = 0;
    virtual bool StopCamera(int camera) = 0;
    virtual uint32_t GetCameraBufferSize(int camera) = 0;
    virtual uint32_t GetCameraFillPercent(int camera) = 0;
    virtual double GetCameraSpeed(int camera) = 0;
    virtual bool IsCameraEmpty(int camera) = 0;
    virtual bool IsCameraBuffered(int camera) = 0;
    virtual bool HasCamera(int camera) = 0;
    virtual bool IsCameraStarted(int camera) = 0;
    virtual bool InputData(int camera, const BufferFrame* frame) = 0;
    // Both point into the camera's output record: valid until the next pop or peek of the camera.
    virtual const BufferFrame* PopCameraFrame(int camera) = 0;
    virtual const BufferFrame* PeekCameraFrame(int camera) = 0;
};

IBufferManage* CreateBufferManage();
// False (nothing done) for an object that CreateBufferManage did not make.
bool ReleaseBufferManage(IBufferManage* manage);

}  // namespace BufferMan
