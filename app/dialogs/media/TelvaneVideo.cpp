/*
 * Keeps the video area in step with settings that announce a change: it registers for the play
 * mode, the layout and the DDNS URL on construction and unregisters on destruction. The handlers
 * run while the managers still report the old state, so the coming layout is known only from the
 * count passed in.
 */
#include "app/dialogs/media/TelvaneVideo.h"

#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/Balloon.h"

CTelvaneVideo::CTelvaneVideo() {
    zelk::RegisterSink<IPrePlayModeSink>(GetPlayModeMan(), this);
    zelk::RegisterSink<IPrePlayLayoutSink>(GetLayoutMan(), this);
    zelk::RegisterSink<IDDNSURLSink>(GetConfigSettingMan(), this);
    // The sink reports later changes only, so the current URL is applied once here.
    ApplyDDNSURL();
}

CTelvaneVideo::~CTelvaneVideo() {
    zelk::UnregisterSink<IPrePlayModeSink>(GetPlayModeMan(), this);
    zelk::UnregisterSink<IPrePlayLayoutSink>(GetLayoutMan(), this);
    zelk::UnregisterSink<IDDNSURLSink>(GetConfigSettingMan(), this);
}

void CTelvaneVideo::OnPrePlayMode() {
    CloseAllCameras(true, false);
    GetRealTimeInitMan()->CloseUnusedMedia();
    GetTelvaneMan()->SetPageIndex(-1);
    HideBalloonMessage();
}

void CTelvaneVideo::OnPrePlayLayout(int count) {
    FillEmptyWindows(count);
    GetTelvaneMan()->SetPageIndex(-1);
    IActiveCameraMan* active = GetActiveCameraMan();
    IVideoCameraMan* videos = GetVideoCameraMan();
    // Read before the loop closes cameras, so that the choice below rests on the activation as it
    // was until then.
    const int activeIndex = active->GetActiveIndex();
    const uint32_t activeCamera = active->GetActiveCamera();
    // GetLayout still gives the old size: going from 16 windows to 4 checks windows 4 to 15 and
    // closes the cameras FillEmptyWindows left there.
    for (int i = count; i < GetLayoutMan()->GetLayout() && i < 64; ++i) {
        if (const uint32_t camera = videos->GetCamera(i)) {
            CloseCamera(camera, true, false);
        }
    }
    // Window 0 counts too: a camera moved into it keeps the activation.
    if (activeCamera && videos->GetIndex(activeCamera) >= 0) {
        ActivateCameraWindow(activeCamera);
    } else if (activeIndex >= count) {
        ActivateVideoWindow(count - 1);
    }
}

void CTelvaneVideo::OnDDNSURL() {
    ApplyDDNSURL();
}

void CTelvaneVideo::ApplyDDNSURL() {
    if (IConfigSettingMan* settings = GetConfigSettingMan()) {
        GetServerKernelMan()->SetDDNSURL(settings->GetDDNSURL());
    }
}
