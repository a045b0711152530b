/*
 * Receives camera, group and online-command callbacks from the server managers and passes them on
 * to the panes and to the page's events. Each of the three sinks registers itself in its
 * constructor and unregisters in its destructor, so callbacks can arrive for as long as it lives.
 * A callback mostly brings just an id; the sink then reads the current value from the manager,
 * updates the panes or helper managers concerned, and fires the event last. Camera and media state
 * changes also decide, through HoldOrClear, whether a shown picture stays.
 */
#include "plovix/EventSinkMan.h"

#include "media/buffer/IBufferManage.h"
#include "plovix/BufferMan.h"
#include "plovix/DlgVideo.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/PresetRules.h"
#include "plovix/RecordTimeMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoPTZPosMan.h"
#include "plovix/VideoRectText.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/group/GroupManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"

namespace plovix {

namespace {

// The events get an empty string in place of a null name. The text is not copied, so the result is
// good only as long as the pointer passed in.
const wchar_t* OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

// States of a shown camera that leave its picture cleared.
bool ClearsPicture(uint32_t state) {
    // State 1 and anything from 10 up keep the picture.
    return state == 0 || (state >= 2 && state <= 9);
}

// Media states are numbered differently from camera states, so the two tests cannot be swapped: 4,
// 5 and 6 keep the picture here but clear it in ClearsPicture, while 10 does the reverse.
bool MediaStateClearsPicture(uint32_t state) {
    return state == 0 || state == 2 || state == 3 || (state >= 7 && state <= 10);
}

}  // namespace

CCameraSinkMan::CCameraSinkMan(CPlovix& control, IServerKernelMan& kernel, IVideoBCHSMan& bchs,
                               IVideoActiveMan& active, IVideoTextMan& texts, IVideoCameraMan& cameras,
                               IVideoPlayModeMan& playMode, IPlayerBufferMan& buffers,
                               IRecordTimeMan& calendar, IVideoPTZPosMan& ptzPos,
                               IVideoCameraStateMan& states)
    : control_(control),
      kernel_(kernel),
      bchs_(bchs),
      active_(active),
      texts_(texts),
      cameras_(cameras),
      playMode_(playMode),
      buffers_(buffers),
      calendar_(calendar),
      ptzPos_(ptzPos),
      states_(states) {
    // Registered last, when all the references are bound, because a callback may use any of them.
    kernel_.GetCameraManage()->Register(this);
}

CCameraSinkMan::~CCameraSinkMan() {
    kernel_.GetCameraManage()->Unregister(this);
}

// A negative pane number means that no pane shows the camera.
bool CCameraSinkMan::IsShown(uint32_t camera) const {
    return cameras_.GetPane(camera) >= 0;
}

// Tries the gentlest outcome first. In mode 2 a paused camera is left untouched; in modes 1 and 2
// a camera with frames still buffered is started on them; any other case resets the picture.
// Buffer type 1, a missing buffer manager or an empty camera buffer therefore all end in the
// reset.
void CCameraSinkMan::HoldOrClear(uint32_t camera) {
    const int mode = playMode_.GetPlayMode();
    if (mode == 2 && states_.IsPaused(camera)) {
        return;
    }
    BufferMan::IBufferManage* frames = buffers_.GetBufferManage();
    const int id = static_cast<int>(camera);
    // The null test has to stand before IsCameraEmpty, since there may be no buffer manager.
    if ((mode == 1 || mode == 2) && buffers_.GetBufferType() != 1 && frames && !frames->IsCameraEmpty(id)) {
        frames->StartCamera(id);
        return;
    }
    control_.ResetCameraVideo(camera);
}

void CCameraSinkMan::OnCameraAppend(uint32_t camera) {
    control_.Events().Fire_EventCameraAppend(static_cast<LONG>(camera),
                                             OrEmpty(kernel_.GetCameraManage()->GetCameraName(camera)));
}

void CCameraSinkMan::OnCameraRemove(uint32_t camera) {
    // There may be no grid; the BCHS entry and the event are still dealt with.
    if (CDlgVideo* grid = control_.Grid()) {
        grid->StopCamera(camera);
    }
    bchs_.RemoveBCHS(camera);
    control_.Events().Fire_EventCameraRemove(static_cast<LONG>(camera));
}

void CCameraSinkMan::OnCameraRename(uint32_t camera) {
    // Only a shown camera has pane text to refresh, but the page hears of every rename.
    if (IsShown(camera)) {
        texts_.UpdateCamera(camera);
    }
    control_.Events().Fire_EventCameraRename(static_cast<LONG>(camera),
                                             OrEmpty(kernel_.GetCameraManage()->GetCameraName(camera)));
}

void CCameraSinkMan::OnCameraMove(uint32_t camera) {
    control_.Events().Fire_EventCameraMove(static_cast<LONG>(camera));
}

void CCameraSinkMan::OnCameraStateChange(uint32_t camera) {
    const uint32_t state = kernel_.GetCameraManage()->GetCameraState(camera);
    if (IsShown(camera)) {
        // In mode 2 a camera state of 3 counts as 1, so it does not clear a picture being played
        // back. Only this test uses the replaced value: the event below still reports 3.
        const uint32_t effective = playMode_.GetPlayMode() == 2 && state == 3 ? 1 : state;
        if (ClearsPicture(effective)) {
            HoldOrClear(camera);
        }
        texts_.UpdateCamera(camera);
    }
    // The active live camera back online reports its presets and digital-output state again.
    if (playMode_.GetPlayMode() == 1 && state == 1 && IsShown(camera) &&
        active_.GetActiveCamera() == camera) {
        // Only the active camera is asked; a camera in another pane coming back to state 1 just
        // gets its text refreshed.
        control_.GetPreset(static_cast<LONG>(camera), nullptr);
        control_.GetControlDO(static_cast<LONG>(camera), nullptr);
    }
    // The calendar and the page are told about cameras in no pane as well.
    calendar_.OnCameraStateChange(camera);
    control_.Events().Fire_EventCameraState(static_cast<LONG>(camera), static_cast<LONG>(state));
}

// Follows the same path as OnCameraStateChange, but without the exception for mode 2 and without
// asking for presets. A media state of 4, for example, leaves the picture alone and still
// refreshes the text.
void CCameraSinkMan::OnCameraMediaStateChange(uint32_t camera) {
    const uint32_t state = kernel_.GetCameraManage()->GetMediaState(camera);
    if (IsShown(camera)) {
        if (MediaStateClearsPicture(state)) {
            HoldOrClear(camera);
        }
        texts_.UpdateCamera(camera);
    }
    calendar_.OnCameraMediaStateChange(camera);
    control_.Events().Fire_EventMediaState(static_cast<LONG>(camera), static_cast<LONG>(state));
}

// Concerns the grid alone; the page gets no event for it.
void CCameraSinkMan::OnCameraMediaConn(uint32_t camera) {
    if (CDlgVideo* grid = control_.Grid()) {
        grid->OnCameraMediaConnected(camera);
    }
}

void CCameraSinkMan::OnCameraQualityChange(uint32_t camera) {
    const ServerMan::CameraQuality* quality = kernel_.GetCameraManage()->GetQuality(camera);
    // With no quality known the event still fires, carrying a default-constructed record, so the
    // null pointer is never read.
    const ServerMan::CameraQuality value = quality ? *quality : ServerMan::CameraQuality{};
    control_.Events().Fire_EventCameraQuality(static_cast<LONG>(camera), value.resolution, value.frameRate,
                                              static_cast<SHORT>(value.bitrate));
}

void CCameraSinkMan::OnCameraRecordQualityChange(uint32_t camera) {
    const ServerMan::CameraQuality* quality = kernel_.GetCameraManage()->GetRecordQuality(camera);
    // Same fallback as for the live quality, applied to the recording quality.
    const ServerMan::CameraQuality value = quality ? *quality : ServerMan::CameraQuality{};
    control_.Events().Fire_EventCameraRecordQuality(static_cast<LONG>(camera), value.resolution,
                                                    value.frameRate, static_cast<SHORT>(value.bitrate));
}

void CCameraSinkMan::OnCameraDSExInfoChange(uint32_t camera) {
    control_.Events().Fire_EventCameraExInfo(
        static_cast<LONG>(camera), static_cast<LONG>(kernel_.GetCameraManage()->GetCameraExInfo(camera)));
}

void CCameraSinkMan::OnCameraMSExinfoChange(uint32_t camera) {
    // The buffers are refreshed first, so a page handler reacting to the event finds that already
    // done.
    buffers_.RefreshCamera(camera);
    control_.Events().Fire_EventCameraMSExInfo(
        static_cast<LONG>(camera), static_cast<LONG>(kernel_.GetCameraManage()->GetCameraMSExInfo(camera)));
}

void CCameraSinkMan::OnCameraPriExInfoChange(uint32_t camera) {
    control_.Events().Fire_EventCameraPriExInfo(
        static_cast<LONG>(camera), static_cast<LONG>(kernel_.GetCameraManage()->GetCameraPriExInfo(camera)));
}

void CCameraSinkMan::OnCameraGetType(uint32_t camera) {
    control_.Events().Fire_EventCameraType(
        static_cast<LONG>(camera), static_cast<LONG>(kernel_.GetCameraManage()->GetCameraType(camera)));
}

// A change of capabilities goes only to the PTZ position manager, as does the type change in
// OnCameraReMSType; neither fires an event here.
void CCameraSinkMan::OnCameraGetCapInfo(uint32_t camera) {
    ptzPos_.OnCapabilityChange(camera);
}

void CCameraSinkMan::OnCameraReMSType(uint32_t camera) {
    ptzPos_.OnCameraTypeChange(camera);
}

CGroupSinkMan::CGroupSinkMan(CPlovix& control, IServerKernelMan& kernel)
    : control_(control), kernel_(kernel) {
    // From here on the group manager holds this object's address, which the destructor takes back.
    kernel_.GetGroupManage()->Register(this);
}

CGroupSinkMan::~CGroupSinkMan() {
    kernel_.GetGroupManage()->Unregister(this);
}

void CGroupSinkMan::OnGroupAppend(uint32_t group) {
    control_.Events().Fire_EventGroupAppend(static_cast<LONG>(group),
                                            OrEmpty(kernel_.GetGroupManage()->GetGroupName(group)));
}

// Just the number is passed on, without asking the manager for a name, unlike append and rename.
void CGroupSinkMan::OnGroupRemove(uint32_t group) {
    control_.Events().Fire_EventGroupRemove(static_cast<LONG>(group));
}

void CGroupSinkMan::OnGroupRename(uint32_t group) {
    control_.Events().Fire_EventGroupRename(static_cast<LONG>(group),
                                            OrEmpty(kernel_.GetGroupManage()->GetGroupName(group)));
}

void CGroupSinkMan::OnGroupMove(uint32_t group) {
    control_.Events().Fire_EventGroupMove(static_cast<LONG>(group));
}

COnlineSinkMan::COnlineSinkMan(CPlovix& control, IServerKernelMan& kernel, IVideoPTZPosMan& ptzPos)
    : control_(control), kernel_(kernel), ptzPos_(ptzPos) {
    kernel_.GetOnlineCmdManage()->Register(this);
}

COnlineSinkMan::~COnlineSinkMan() {
    kernel_.GetOnlineCmdManage()->Unregister(this);
}

// An answer without a position is dropped. An open CDlgZoom registers with the same manager on its
// own and does not depend on this sink.
void COnlineSinkMan::OnOnlineGetPTZOPos(uint32_t camera, const ServerMan::PTZPosition* position) {
    if (position) {
        ptzPos_.OnPositionAnswer(camera, *position);
    }
}

void COnlineSinkMan::OnOnlineGetPreset(uint32_t camera, uint32_t maximum, uint32_t count,
                                       const ServerMan::PresetValue* presets) {
    std::map<uint32_t, std::wstring> reported;
    // A null list gives an empty map whatever the count says. For a number that comes twice,
    // emplace keeps the first name: 3 "Door" followed by 3 "Gate" stays "Door".
    for (uint32_t i = 0; presets && i < count; ++i) {
        reported.emplace(presets[i].number, OrEmpty(presets[i].name));
    }
    // PresetList combines the camera's type, the maximum and the reported names, and each entry it
    // returns becomes one event. An empty report is still passed through it instead of ending the
    // method early.
    const uint32_t type = kernel_.GetCameraManage()->GetCameraType(camera);
    for (const auto& [index, name] : PresetList(type, maximum, reported)) {
        control_.Events().Fire_EventGetPreset(static_cast<LONG>(camera), index, name.c_str());
    }
}

void COnlineSinkMan::OnOnlineGetControlDO(uint32_t camera, const ServerMan::ControlDO* control) {
    // Without a record there is no state to report, so no event fires.
    if (control) {
        control_.Events().Fire_EventGetControlDO(static_cast<LONG>(camera), control->enable,
                                                 static_cast<LONG>(control->interval));
    }
}

ICameraSinkMan* CreateCameraSinkMan(CPlovix& control, IServerKernelMan& kernel, IVideoBCHSMan& bchs,
                                    IVideoActiveMan& active, IVideoTextMan& texts, IVideoCameraMan& cameras,
                                    IVideoPlayModeMan& playMode, IPlayerBufferMan& buffers,
                                    IRecordTimeMan& calendar, IVideoPTZPosMan& ptzPos,
                                    IVideoCameraStateMan& states) {
    return NewMan<CCameraSinkMan>(control, kernel, bchs, active, texts, cameras, playMode, buffers, calendar,
                                  ptzPos, states);
}

// The concrete class has to be named, because the interface's destructor is protected and cannot
// be used for deleting. It must match the class built in CreateCameraSinkMan.
int ReleaseCameraSinkMan(ICameraSinkMan* man) {
    return DeleteMan<CCameraSinkMan>(man);
}

IGroupSinkMan* CreateGroupSinkMan(CPlovix& control, IServerKernelMan& kernel) {
    return NewMan<CGroupSinkMan>(control, kernel);
}

int ReleaseGroupSinkMan(IGroupSinkMan* man) {
    return DeleteMan<CGroupSinkMan>(man);
}

IOnlineSinkMan* CreateOnlineSinkMan(CPlovix& control, IServerKernelMan& kernel, IVideoPTZPosMan& ptzPos) {
    return NewMan<COnlineSinkMan>(control, kernel, ptzPos);
}

// As with the other two pairs, only an object from the matching Create function belongs here; its
// destructor then ends the registration.
int ReleaseOnlineSinkMan(IOnlineSinkMan* man) {
    return DeleteMan<COnlineSinkMan>(man);
}

}  // namespace plovix
