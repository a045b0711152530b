#pragma once
// The logic behind the local-playback tree: one root and the cameras of the local records below
// it in the local camera list's order, opened, appended and closed for local playback.
#include <cstdint>
#include <map>

#include "app/model/live/IVideoCameraMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/skin/ui/ColumnTreeCtrl.h"

class CRightPBLocalHelper : public ICameraLocalAppendSink,
                            public ICameraLocalRemoveSink,
                            public ICameraLocalRenameSink,
                            public IActiveCameraSink,
                            public IVideoAppendCameraSink,
                            public IVideoRemoveCameraSink {
public:
    explicit CRightPBLocalHelper(CTreeCtrl* tree);
    virtual ~CRightPBLocalHelper();
    CRightPBLocalHelper(const CRightPBLocalHelper&) = delete;
    CRightPBLocalHelper& operator=(const CRightPBLocalHelper&) = delete;

    // Image list, the root (selected, left expanded).
    void Init();
    // Keeps the line that names the searched folders while the root has no camera.
    void ShowWhereSearched();
    HTREEITEM FindCameraItem(uint32_t camera) const;
    bool IsCameraItem(HTREEITEM item) const;
    bool IsRootItem(HTREEITEM item) const;
    uint32_t GetSelectedCamera() const;
    void AddCamera(uint32_t camera);
    void RemoveCamera(uint32_t camera);
    void UpdateCameraText(uint32_t camera);
    int GetCameraImage(uint32_t camera) const;
    void UpdateCameraImage(uint32_t camera);
    // The panel's 1500 ms tick.
    void RefreshCameraImages();
    void PlayCamera(uint32_t camera, bool unlimited, bool freeWindow);
    void PlayAll();
    void AppendCamera(uint32_t camera);
    void AppendAll();
    void CloseCamera(uint32_t camera);
    void CloseAll();
    // The local record folders are scanned again; the list changes through the camera events.
    void Refresh();

    void OnCameraLocalAppend(uint32_t camera) override;
    void OnCameraLocalRemove(uint32_t camera) override;
    void OnCameraLocalRename(uint32_t camera) override;
    void OnActiveCamera() override;
    void OnVideoAppendCamera(uint32_t camera) override;
    void OnVideoRemoveCamera(uint32_t camera) override;

    HTREEITEM m_root = nullptr;

private:
    CTreeCtrl* m_tree;
    std::map<uint32_t, HTREEITEM> m_localCameras;
    HTREEITEM m_whereSearched = nullptr;
    int m_openBudget = 0;
};
