#pragma once
// What the PTZ overlays of the live windows share: their collaborators, and the events that change
// what a camera may steer or end an action running on it.
#include <cstdint>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/core/AppWindows.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"

class IPlayModeMan;
class ITelvaneMan;
class IOnlineCmdKernelMan;
class IVideoPTZKitMan;

class CPTZOverlayBase : public ISingletonBase,
                        public IVideoPTZCtrlSink,
                        public ICameraPCapaInfoSink,
                        public ICameraTCapaInfoSink,
                        public ICameraPTZExInfoSink,
                        public ICameraReMSTypeSink,
                        public IServerPriviligeSink,
                        public ISessionPreDestroySink,
                        public ISessionCreateSink,
                        public ISessionButtonClickSink,
                        public ISessionPreHideSink,
                        public ISessionMoveSink,
                        public ISessionPreFullSink,
                        public ISessionPreUnFullSink {
public:
    CPTZOverlayBase(const CPTZOverlayBase&) = delete;
    CPTZOverlayBase& operator=(const CPTZOverlayBase&) = delete;

    void OnCameraPCapaInfo(uint32_t camera) override { OnCapsChange(camera); }
    void OnCameraTCapaInfo(uint32_t camera) override { OnCapsChange(camera); }
    void OnCameraPTZExInfo(uint32_t camera) override { OnCapsChange(camera); }
    void OnCameraReMSType(uint32_t camera) override { OnCapsChange(camera); }
    // In live mode, every camera under the server whose rights changed.
    void OnServerPrivilige(uint32_t server) override;
    void OnSessionPreHide(uint32_t camera) override { StopIfActing(camera); }
    void OnSessionMove(uint32_t camera) override { StopIfActing(camera); }
    void OnSessionPreFull(uint32_t camera) override { StopIfActing(camera); }
    void OnSessionPreUnFull(uint32_t camera) override { StopIfActing(camera); }

protected:
    CPTZOverlayBase(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan, IConfigSettingMan* configSettingMan,
                    ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                    ICameraExInfoMan* cameraExInfoMan, IOnlineCmdKernelMan* onlineCmdKernelMan,
                    IVideoSessionMan* videoSessionMan, IVideoPTZKitMan* videoPTZKitMan);
    ~CPTZOverlayBase();

    bool IsLive();
    // The cameras that have a record, in key order.
    virtual std::vector<uint32_t> GetCameraKeys() const = 0;
    virtual void OnCapsChange(uint32_t camera) = 0;
    // Stops the running action when it belongs to the camera.
    virtual void StopIfActing(uint32_t camera) = 0;
    // Loads the overlay's button picture: that many images side by side, one button wide each.
    void LoadButtonPicture(uint16_t resource, int images);
    // Runs the popup modally; its result, 0 when it could not be run, kPopupStopped when the stop of
    // the running action ended it.
    INT_PTR RunPopup(AppDialog kind, const AppDialogArgs& args);
    // Ends the open popup with kPopupStopped; false when none is open.
    bool EndPopup();
    static constexpr INT_PTR kPopupStopped = 3;

    IPlayModeMan* m_playModeMan;
    ITelvaneMan* m_telvaneMan;
    IConfigSettingMan* m_configSettingMan;
    ICameraKernelMan* m_cameraKernelMan;
    IServerKernelMan* m_serverKernelMan;
    ICameraExInfoMan* m_cameraExInfoMan;
    IOnlineCmdKernelMan* m_onlineCmdKernelMan;
    IVideoSessionMan* m_videoSessionMan;
    IVideoPTZKitMan* m_videoPTZKitMan;
    HBITMAP m_picture = nullptr;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;

private:
    CDialog* m_popup = nullptr;
};

// The keys of a map of camera records.
template <class Map>
std::vector<uint32_t> CameraKeysOf(const Map& cameras) {
    std::vector<uint32_t> keys;
    for (const auto& entry : cameras)
        keys.push_back(entry.first);
    return keys;
}
