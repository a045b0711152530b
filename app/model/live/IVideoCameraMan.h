#pragma once
// Which camera is shown in which video window, in which order the shown cameras were opened, and
// whether each one's sound is on. Window indexes are 0-based; camera key 0 means none.
#include <cstdint>

#include "base/ZelkObservable.h"

// Each raised after the tables changed.
struct IVideoIndexSink {
    virtual void OnVideoIndex(int index) = 0;
};

struct IVideoAppendCameraSink {
    virtual void OnVideoAppendCamera(uint32_t camera) = 0;
};

struct IVideoRemoveCameraSink {
    virtual void OnVideoRemoveCamera(uint32_t camera) = 0;
};

// The camera moved to the end of the open order.
struct IVideoRefreshCameraSink {
    virtual void OnVideoRefreshCamera(uint32_t camera) = 0;
};

class IVideoCameraMan : public zelk::IZelkObservable<IVideoIndexSink>,
                        public zelk::IZelkObservable<IVideoAppendCameraSink>,
                        public zelk::IZelkObservable<IVideoRemoveCameraSink>,
                        public zelk::IZelkObservable<IVideoRefreshCameraSink> {
public:
    ~IVideoCameraMan() override = default;
    // 0 for an empty window.
    virtual uint32_t GetCamera(int index) = 0;
    // -1 for a camera not shown.
    virtual int GetIndex(uint32_t camera) = 0;
    virtual int GetCameraCount() = 0;
    virtual void RemoveCamera(int index) = 0;
    // Callers place a camera only in an empty window and only when it is not shown elsewhere.
    virtual void AppendCamera(int index, uint32_t camera) = 0;
    virtual void RefreshCamera(uint32_t camera) = 0;
    // A swap with an empty window moves the camera, with its sound flag.
    virtual void SwapCamera(int first, int second) = 0;
    // Raises the index event and changes nothing.
    virtual void UpdateIndex(int index) = 0;
    virtual void SetSoundOn(uint32_t camera, bool on) = 0;
    virtual bool IsSoundOn(uint32_t camera) = 0;
    virtual uint32_t GetOldestCamera() = 0;
    // The camera after this one in the open order; 0 for the last one or one not shown.
    virtual uint32_t FindCamera(uint32_t camera) = 0;
};
