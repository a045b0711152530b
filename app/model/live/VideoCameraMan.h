#pragma once
#include <list>
#include <map>

#include "app/model/live/IVideoCameraMan.h"

class CVideoCameraMan : public IVideoCameraMan {
public:
    void OnVideoIndex(int index) override;
    void OnVideoAppendCamera(uint32_t camera) override;
    void OnVideoRemoveCamera(uint32_t camera) override;
    void OnVideoRefreshCamera(uint32_t camera) override;

    uint32_t GetCamera(int index) override;
    int GetIndex(uint32_t camera) override;
    int GetCameraCount() override;
    void RemoveCamera(int index) override;
    void AppendCamera(int index, uint32_t camera) override;
    void RefreshCamera(uint32_t camera) override;
    void SwapCamera(int first, int second) override;
    void UpdateIndex(int index) override;
    void SetSoundOn(uint32_t camera, bool on) override;
    bool IsSoundOn(uint32_t camera) override;
    uint32_t GetOldestCamera() override;
    uint32_t FindCamera(uint32_t camera) override;

private:
    struct Placement {
        int index;
        bool soundOn;
    };
    void Place(int index, uint32_t camera, bool soundOn);
    // Removes the first occurrence from the open order; false when there was none.
    bool Unlist(uint32_t camera);

    std::map<int, uint32_t> m_windows;
    std::map<uint32_t, Placement> m_cameras;
    std::list<uint32_t> m_order;
};
