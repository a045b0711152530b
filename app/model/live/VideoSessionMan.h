/*
 * Gives an application that thinks in camera numbers control over video windows that ViewerMan
 * represents as session objects. Requests arrive with a camera, and m_sessions leads from it to
 * the session; clicks arrive with a session pointer, and m_cameras leads back to the camera. A
 * record for each camera keeps values such as the picture size and the motion flag. The preview is
 * a single session without a camera number, so it is held apart from these maps.
 */
#pragma once
#include <map>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "media/viewer/IVideoManage.h"

// Several bases are sink interfaces, each a separate subobject with its own address. Let the
// compiler convert the pointer when handing this object to a source, since a cast through void*
// could give the wrong address. The object must also outlive its registrations with those sources.
class CVideoSessionMan : public IVideoSessionMan,
                         public ISingletonBase,
                         public IDirectShowSink,
                         public IDirectShowModeSink,
                         public IWindowTimerSink,
                         public ViewerMan::IVideoSessionSink {
public:
    // No field keeps an ILayoutMan, so layoutMan is within reach only while the constructor runs;
    // the other six arguments have matching fields.
    CVideoSessionMan(IModuleConfigMan* moduleConfigMan, IConfigSettingMan* configSettingMan,
                     IPLaySettingMan* playSettingMan, IPlayModeMan* playModeMan, ILayoutMan* layoutMan,
                     ITelvaneMan* telvaneMan, IWindowTimerMan* windowTimerMan);
    ~CVideoSessionMan() override;

    void OnSessionPreDestroy(uint32_t camera) override;
    void OnSessionCreate(uint32_t camera) override;
    void OnSessionPreHide(uint32_t camera) override;
    void OnSessionShow(uint32_t camera) override;
    void OnSessionMove(uint32_t camera) override;
    void OnSessionVideoPart(uint32_t camera) override;
    void OnSessionPreFull(uint32_t camera) override;
    void OnSessionPreUnFull(uint32_t camera) override;
    void OnSessionButtonClick(uint32_t camera, int buttonId) override;
    void OnSessionMediaSize(uint32_t camera) override;
    void OnSessionMotion(uint32_t camera) override;

    void CreatePreviewSession(HWND parent, const RECT& rect) override;
    void DestroyPreviewSession() override;
    void CreateSession(uint32_t camera, HWND parent, const RECT& rect) override;
    void DestroySession(uint32_t camera) override;
    void SetCaptionText(uint32_t camera, const std::wstring& text) override;
    void SetStatusText(uint32_t camera, const std::wstring& text) override;
    void ShowSession(uint32_t camera, bool show) override;
    bool IsSessionShown(uint32_t camera) override;
    bool MoveSession(uint32_t camera, const RECT& rect) override;
    bool SetVideoPart(uint32_t camera, const RECT& part) override;
    RECT GetVideoPart(uint32_t camera) override;
    HWND GetSessionWnd(uint32_t camera) override;
    HWND GetRenderWnd(uint32_t camera) override;
    RECT GetSessionRect(uint32_t camera) override;
    void ToggleFlip(uint32_t camera) override;
    void ToggleMirror(uint32_t camera) override;
    bool IsFlipped(uint32_t camera) override;
    bool IsMirrored(uint32_t camera) override;
    void SetImageAdjust(uint32_t camera, int brightness, int contrast, int hue, int saturation) override;
    bool SaveSnapshot(uint32_t camera, const std::wstring& path, HWND owner) override;
    void SetSessionFull(uint32_t camera, bool full) override;
    bool UpdateSessionFull(uint32_t camera) override;
    bool IsSessionFull(uint32_t camera) override;
    bool DrawFrame(uint32_t camera, const MediaFrame& frame) override;
    // The parameters match the Win32 WM_NOTIFY message, which reaches the control's parent with
    // the control id in wParam and an NMHDR pointer in lParam. NMHDR is only the common head of
    // larger structures, so check the notification code before casting header to one of them.
    LRESULT HandleNotify(WPARAM controlId, NMHDR* header, LRESULT* result) override;
    bool GetHeaderFlag4(uint32_t camera) override;
    bool GetHeaderFlag5(uint32_t camera) override;
    void GetMediaSize(uint32_t camera, int& width, int& height) override;
    bool GetMotion(uint32_t camera) override;
    int AddSessionButton2(uint32_t camera, int x, int y, HBITMAP bitmap, int imageCount) override;
    int AddSessionButton3(uint32_t camera, int x, int y, HBITMAP bitmap, int imageCount) override;
    bool RemoveSessionButton(uint32_t camera, int buttonId) override;
    bool ShowSessionButton(uint32_t camera, int buttonId, bool show) override;
    bool EnableSessionButton(uint32_t camera, int buttonId, bool enable) override;
    bool SetSessionButtonImage(uint32_t camera, int buttonId, int image) override;
    bool IsSessionButtonShown(uint32_t camera, int buttonId) override;
    bool IsSessionButtonEnabled(uint32_t camera, int buttonId) override;
    int GetSessionButtonImage(uint32_t camera, int buttonId) override;
    int GetTimeShowMode() override;
    bool SetTimeShowMode(int mode) override;
    int GetSessionOptions() override;
    bool SetSessionOptions(int options) override;
    void CheckMotion() override;

    virtual void SetHeaderFlag4(uint32_t camera, bool flag);
    virtual void SetHeaderFlag5(uint32_t camera, bool flag);
    virtual void SetMediaSize(uint32_t camera, int width, int height);
    virtual void SetMotion(uint32_t camera, bool flag);

    void OnDirectShow() override;
    void OnDirectShowMode() override;
    void OnWindowTimer(uint32_t timerId) override;
    // The click identifies its window by session pointer rather than by camera, which is why a map
    // keyed by pointer is needed beside the one keyed by camera.
    void OnVideoClick(ViewerMan::IVideoSession* session, int buttonId) override;

private:
    // A fresh record means both flags clear, a 0 x 0 picture and no motion. Code that divides by
    // width or height must therefore allow for zero.
    struct SessionRecord {
        bool headerFlag4 = false;
        bool headerFlag5 = false;
        int width = 0;
        int height = 0;
        bool motion = false;
        // Unsigned subtraction keeps the distance between two stamps right across a wrap: 5 -
        // 0xFFFFFFFB gives 10. Comparing stamps with < would fail there.
        uint32_t motionStamp = 0;
    };

    // Takes no camera, so it can serve the preview as well as camera sessions; entering a session
    // in the maps is a separate matter.
    ViewerMan::IVideoSession* NewRenderSession(HWND parent, const RECT& rect);
    ViewerMan::IVideoSession* Find(uint32_t camera);
    ViewerMan::IVideoButtonHelper* Buttons(uint32_t camera);
    SessionRecord* Record(uint32_t camera);
    // Has the parameters of AddSessionButton2 and AddSessionButton3 plus a style, the one input in
    // which those two signatures do not already agree with it.
    int AddButton(uint32_t camera, int x, int y, HBITMAP bitmap, int imageCount, int style);
    void RecreateSessions();
    // The cameras that have a session now, in key order.
    std::vector<uint32_t> SessionCameras() const;
    void ApplyDecodeFlags();
    // The fitted full-screen rectangle on the video area's monitor; false when nothing can be fitted.
    bool FullRect(uint32_t camera, bool fit, RECT& rect);
    void Invalidate(ViewerMan::IVideoSession* session);

    // These raw pointers have no default value, so the constructor has to set them; the members
    // from m_videoManage on start out null, zero or empty.
    IModuleConfigMan* m_moduleConfigMan;
    IConfigSettingMan* m_configSettingMan;
    IPLaySettingMan* m_playSettingMan;
    IPlayModeMan* m_playModeMan;
    ITelvaneMan* m_telvaneMan;
    IWindowTimerMan* m_windowTimerMan;
    ViewerMan::IVideoManage* m_videoManage = nullptr;
    uint32_t m_timerId = 0;
    int m_timeShowMode = 0;
    int m_sessionOptions = 0;
    // This map and m_cameras mirror each other: if camera 7 leads to session S, S must lead to 7.
    // Change both together, because a destroyed session left as a key could match a later session
    // allocated at the same address.
    std::map<uint32_t, ViewerMan::IVideoSession*> m_sessions;
    std::map<ViewerMan::IVideoSession*, uint32_t> m_cameras;
    // std::map nodes do not move, so a pointer to one record survives adding or removing other
    // cameras and ends only when its own entry is erased.
    std::map<uint32_t, SessionRecord> m_records;
    // Not listed by SessionCameras, so work done over that list has to treat the preview
    // separately. The parent and rectangle beside it are the inputs needed to create it again.
    ViewerMan::IVideoSession* m_preview = nullptr;
    HWND m_previewParent = nullptr;
    // The braces zero the rectangle; RECT is a plain struct and would otherwise hold indeterminate
    // values.
    RECT m_previewRect{};
};

// Shrinks the rectangle around the picture, keeping its aspect; never enlarges.
void FitPictureInRect(RECT& rect, int width, int height);
// Enlarges a small picture towards the target, keeping its aspect; VideoFull mode 1 aims at 720 x 576.
void ScaleUpPicture(int mode, int targetWidth, int targetHeight, int& width, int& height);
