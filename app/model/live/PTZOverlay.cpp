/*
 * Connects a PTZ overlay to the events of the live windows. The constructor subscribes to the
 * settings, camera, server and session managers, and the destructor takes those subscriptions
 * back, so the managers must outlive the overlay. Changes in rights or camera abilities end in
 * OnCapsChange, which the derived class supplies. RunPopup and EndPopup share m_popup, through
 * which a modal dialog can be ended from outside while it runs.
 */
#include "app/model/live/PTZOverlay.h"

#include <utility>

#include "app/core/PrivateMessages.h"
#include "app/core/TelvaneApp.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/SkinLookup.h"

CPTZOverlayBase::CPTZOverlayBase(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan,
                                 IConfigSettingMan* configSettingMan, ICameraKernelMan* cameraKernelMan,
                                 IServerKernelMan* serverKernelMan, ICameraExInfoMan* cameraExInfoMan,
                                 IOnlineCmdKernelMan* onlineCmdKernelMan, IVideoSessionMan* videoSessionMan,
                                 IVideoPTZKitMan* videoPTZKitMan)
    : m_playModeMan(playModeMan),
      m_telvaneMan(telvaneMan),
      m_configSettingMan(configSettingMan),
      m_cameraKernelMan(cameraKernelMan),
      m_serverKernelMan(serverKernelMan),
      m_cameraExInfoMan(cameraExInfoMan),
      m_onlineCmdKernelMan(onlineCmdKernelMan),
      m_videoSessionMan(videoSessionMan),
      m_videoPTZKitMan(videoPTZKitMan) {
    // The qualified call picks one observable base of the manager, because several of its bases
    // have a Register of the same name.
    m_configSettingMan->zelk::IZelkObservable<IVideoPTZCtrlSink>::Register(this);
    m_cameraExInfoMan->Register<ICameraPCapaInfoSink>(this);
    m_cameraExInfoMan->Register<ICameraTCapaInfoSink>(this);
    m_cameraExInfoMan->Register<ICameraPTZExInfoSink>(this);
    m_cameraKernelMan->Register<ICameraReMSTypeSink>(this);
    m_serverKernelMan->Register<IServerPriviligeSink>(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionPreDestroySink>::Register(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionCreateSink>::Register(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionButtonClickSink>::Register(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionPreHideSink>::Register(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionMoveSink>::Register(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionPreFullSink>::Register(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionPreUnFullSink>::Register(this);
}

CPTZOverlayBase::~CPTZOverlayBase() {
    if (m_picture != nullptr)
        DeleteObject(m_picture);
    // Unsubscribes in the reverse order of the constructor; a sink left registered would be called
    // after its destruction.
    m_videoSessionMan->zelk::IZelkObservable<ISessionPreUnFullSink>::Unregister(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionPreFullSink>::Unregister(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionMoveSink>::Unregister(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionPreHideSink>::Unregister(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionButtonClickSink>::Unregister(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionCreateSink>::Unregister(this);
    m_videoSessionMan->zelk::IZelkObservable<ISessionPreDestroySink>::Unregister(this);
    m_serverKernelMan->Unregister<IServerPriviligeSink>(this);
    m_cameraKernelMan->Unregister<ICameraReMSTypeSink>(this);
    m_cameraExInfoMan->Unregister<ICameraPTZExInfoSink>(this);
    m_cameraExInfoMan->Unregister<ICameraTCapaInfoSink>(this);
    m_cameraExInfoMan->Unregister<ICameraPCapaInfoSink>(this);
    m_configSettingMan->zelk::IZelkObservable<IVideoPTZCtrlSink>::Unregister(this);
}

bool CPTZOverlayBase::IsLive() {
    return m_playModeMan->GetPlayMode() == 1;
}

void CPTZOverlayBase::OnServerPrivilige(uint32_t server) {
    if (!IsLive())
        return;
    // The keys come as a separate vector, so OnCapsChange may add or drop camera records without
    // upsetting this loop.
    for (uint32_t camera : GetCameraKeys()) {
        if (m_cameraKernelMan->GetTopServerFromCamera(camera) == server)
            OnCapsChange(camera);
    }
}

void CPTZOverlayBase::LoadButtonPicture(uint16_t resource, int images) {
    m_picture = LoadPictureResource(resource);
    const SIZE size = GetBitmapSize(m_picture);
    // A picture 120 pixels wide with 4 images gives buttons 30 wide; a remainder is dropped, and
    // images must not be 0.
    m_buttonWidth = size.cx / images;
    m_buttonHeight = size.cy;
}

INT_PTR CPTZOverlayBase::RunPopup(AppDialog kind, const AppDialogArgs& args) {
    IAppWindows* windows = GetAppWindows();
    std::unique_ptr<CDialog> popup = windows != nullptr ? windows->MakeDialog(kind, args) : nullptr;
    if (!popup)
        return 0;
    // Set for the length of the modal loop, so that an event handled inside the loop can reach the
    // dialog through EndPopup. The unique_ptr keeps ownership.
    m_popup = popup.get();
    INT_PTR result = 0;
    // A dialog that failed to run and a negative result both become 0, so callers have one value
    // to test for "no answer".
    if (!DoModalDialog(popup.get(), &result) || result < 0)
        result = 0;
    m_popup = nullptr;
    return result;
}

bool CPTZOverlayBase::EndPopup() {
    // The pointer is cleared before the message is sent, so a nested call during the send finds no
    // popup and returns false.
    CDialog* popup = std::exchange(m_popup, nullptr);
    if (popup == nullptr)
        return false;
    // m_popup is set before DoModalDialog creates the window, hence the check of the handle.
    if (popup->GetSafeHwnd() != nullptr)
        ::SendMessageW(popup->GetSafeHwnd(), WM_APP_END_POPUP, static_cast<WPARAM>(kPopupStopped), 0);
    return true;
}
