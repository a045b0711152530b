/*
 * Adapts the shared camera tree to remote playback and gathers the cameras a download may include.
 * The base class gets its playback behaviour from kPlaybackRules, a table of functions for
 * visibility, images, tooltips and opening windows. Events from the camera information, play
 * setting and server managers end in a tooltip update, a refresh of one camera or server, or a
 * refresh of the whole tree. The download commands collect a set of camera numbers by walking
 * servers, groups or local groups down to CollectCamera, which holds the one filter, and pass the
 * set with a title to the download dialog.
 */
#include "app/dialogs/media/RightPlaybackHelper.h"

#include "app/core/CameraLists.h"
#include "app/core/CameraRights.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangText.h"

namespace {

// Fills the alarm place in kPlaybackRules; the playback tree reports 0 for whatever camera it is
// asked about.
int NoCameraAlarm(uint32_t) {
    return 0;
}

int DiskWarningImage(uint32_t, const TreeItemEntry& entry) {
    return entry.flag ? kImageServerDisk : 0;
}

// A store that is not present gives an empty text whatever its on flag says, so a stale flag can't
// show up as a state.
std::wstring OnOffText(bool present, bool on, const wchar_t* onKey, const wchar_t* offKey) {
    return present ? GetLangText(on ? onKey : offKey) : std::wstring();
}

// The first matching reason wins, so the order is the priority. A camera that is expired and also
// offline reads as expired; online or offline appears only when neither expiry, prohibition nor a
// missing playback right applies.
std::wstring PlaybackStateText(uint32_t camera) {
    ICameraExInfoMan* info = GetCameraExInfoMan();
    if (info->GetPriExpired(camera)) {
        return GetLangText(L"IDS_CAMERASTATE_EXPIRED");
    }
    if (info->GetPriForbidden(camera)) {
        return GetLangText(L"IDS_CAMERASTATE_FORBIDDEN");
    }
    if (!HasPlaybackRight(camera)) {
        return GetLangText(L"IDS_CAMERASTATE_PBFORBIDDEN");
    }
    return GetLangText(info->GetRTOnline(camera) ? L"IDS_CAMERASTATE_ONLINE" : L"IDS_CAMERASTATE_OFFLINE");
}

// The three flags are tested as 1, 3, 2: without the first there is no text, without the third the
// store reads as not connected, and only then does the second choose between recording and not
// recording. Flags 1 and 2 set with 3 clear therefore still give "not connected".
std::wstring NASText(uint32_t camera) {
    ICameraExInfoMan* info = GetCameraExInfoMan();
    if (!info->GetPBNASExInfo1(camera)) {
        return {};
    }
    if (!info->GetPBNASExInfo3(camera)) {
        return GetLangText(L"IDS_NAS_NOCONNED");
    }
    return GetLangText(info->GetPBNASExInfo2(camera) ? L"IDS_NAS_RECORDING" : L"IDS_NAS_NORECORDING");
}

std::wstring PlaybackCameraTip(uint32_t camera) {
    ICameraExInfoMan* info = GetCameraExInfoMan();
    std::wstring name;
    GetCameraKernelMan()->GetCameraName(name, camera);
    std::wstring tip = FirstTipLine(L"IDS_CAMERANAME", name);
    tip = AppendTipLine(tip, L"IDS_CAMERASTATE", PlaybackStateText(camera));
    tip = AppendTipLine(tip, L"IDS_PLAYSOURCE_SIPPBNSERVER",
                        OnOffText(info->GetPBNServerExInfo1(camera), info->GetPBNServerExInfo2(camera),
                                  L"IDS_PBNSERVER_ONLINE", L"IDS_PBNSERVER_OFFLINE"));
    tip = AppendTipLine(tip, L"IDS_PLAYSOURCE_SIPPBNSERVERBK",
                        OnOffText(info->GetPBNServerBKExInfo1(camera), info->GetPBNServerBKExInfo2(camera),
                                  L"IDS_PBNSERVERBK_ONLINE", L"IDS_PBNSERVERBK_OFFLINE"));
    tip = AppendTipLine(tip, L"IDS_PLAYSOURCE_SIPPBSDCARD",
                        OnOffText(info->GetPBSDCardExInfo1(camera), info->GetPBSDCardExInfo2(camera),
                                  L"IDS_SDCARD_RECORDING", L"IDS_SDCARD_NORECORDING"));
    tip = AppendTipLine(tip, L"IDS_PLAYSOURCE_SIPPBNAS", NASText(camera));
    if (info->GetPBNASExInfo2(camera)) {
        tip += L"\r\n\r\n" + GetLangText(L"IDS_NVR_RECORDING");
    }
    return tip;
}

// Fixes the second argument at true, because the rules table calls with a camera number alone.
// CollectCamera passes the same value, so tree and downloads use the same visibility test.
bool PlaybackCameraShown(uint32_t camera) {
    return IsPBCameraShown(camera, true);
}

// Compares the source the camera is playing from with the one now chosen in the settings, so the
// answer can change when the setting does, without a change to the camera.
bool PlaysFromOtherSource(uint32_t camera) {
    return GetPBMediaKernelMan()->GetPlaySource(camera) != GetPlaySettingMan()->GetPBPlaySource();
}

// The entries are matched by position. Functions with the same signature can be swapped here
// without a compile error, so keep them in the order CameraTreeRules declares.
const CameraTreeRules kPlaybackRules{2,
                                     PlaybackCameraShown,
                                     IsPBCameraNotPlayable,
                                     NoCameraAlarm,
                                     DiskWarningImage,
                                     PlaybackCameraTip,
                                     OpenPBCameraInWindow,
                                     OpenPBCameraInFreeWindow,
                                     PlaysFromOtherSource};

// The single list of subscriptions, used for both registering and unregistering. A new sink base
// of the class needs its line here, or its handler is not registered by this class.
template <class Register>
void ForEachPlaybackSink(CRightPlaybackHelper* self, Register reg) {
    ICameraExInfoMan* info = GetCameraExInfoMan();
    reg(info, static_cast<ICameraPBNServerExInfoSink*>(self));
    reg(info, static_cast<ICameraPBNServerBKExInfoSink*>(self));
    reg(info, static_cast<ICameraPBSDCardExInfoSink*>(self));
    reg(info, static_cast<ICameraPBAutoValidSink*>(self));
    reg(info, static_cast<ICameraPBNServerSink*>(self));
    reg(info, static_cast<ICameraPBNServerValidSink*>(self));
    reg(info, static_cast<ICameraPBNServerBKSink*>(self));
    reg(info, static_cast<ICameraPBNServerBKValidSink*>(self));
    reg(info, static_cast<ICameraPBSDCardSink*>(self));
    reg(info, static_cast<ICameraPBSDCardValidSink*>(self));
    reg(info, static_cast<ICameraPBNASSink*>(self));
    reg(info, static_cast<ICameraPBNASValidSink*>(self));
    reg(info, static_cast<ICameraRTOnlineSink*>(self));
    IPLaySettingMan* play = GetPlaySettingMan();
    reg(play, static_cast<IPBShowTypeSink*>(self));
    reg(play, static_cast<IPBShowFilterSink*>(self));
    reg(play, static_cast<IPBPlaySourceSink*>(self));
    reg(GetServerKernelMan(), static_cast<IServerPriviligeSink*>(self));
}

}  // namespace

// The base is fully built before the body registers the sinks, so an event that arrives at once
// finds the tree's state ready.
CRightPlaybackHelper::CRightPlaybackHelper(CTreeCtrl* tree) : CCameraTreeCore(tree, kPlaybackRules) {
    ForEachPlaybackSink(this, [](auto* manager, auto* sink) { zelk::RegisterSink(manager, sink); });
}

// Runs before the base and its maps are destroyed, so the sinks are withdrawn while the handlers
// still have valid state to work on.
CRightPlaybackHelper::~CRightPlaybackHelper() {
    ForEachPlaybackSink(this, [](auto* manager, auto* sink) { zelk::UnregisterSink(manager, sink); });
}

// Recomputes the image for the cameras in m_cameras and leaves it to SetImageOnChange to compare
// it with the item's present one.
void CRightPlaybackHelper::RefreshCameraImages() {
    for (const auto& [camera, entry] : m_cameras) {
        SetImageOnChange(entry.item, GetCameraImage(camera));
    }
}

// --- downloads ---

std::set<uint32_t> CRightPlaybackHelper::CollectCamera(uint32_t camera) const {
    IPBDownMan* downloads = GetPBDownMan();
    ICameraExInfoMan* info = GetCameraExInfoMan();
    // The filter behind all download commands: the result is either empty or holds just this
    // camera. It must be in the tree, pass the playback filter, have both playback and record
    // rights, and be neither expired, forbidden, already downloading nor open in a video window.
    // Without a download manager the downloading test is skipped.
    if (camera == 0 || !IsTreeCamera(camera) || (downloads && downloads->IsDownloading(camera)) ||
        GetVideoCameraMan()->GetIndex(camera) >= 0 || !IsPBCameraShown(camera, true) ||
        !HasPlaybackRight(camera) || !HasRecordRight(camera) || info->GetPriExpired(camera) ||
        info->GetPriForbidden(camera)) {
        return {};
    }
    return {camera};
}

// A server that is not in the tree contributes nothing, and neither does what lies below it, since
// the recursion stops here. The set removes duplicates, so a camera reached by two paths is listed
// once.
std::set<uint32_t> CRightPlaybackHelper::CollectServerCameras(uint32_t server) const {
    std::set<uint32_t> set;
    if (server == 0 || !m_servers.count(server)) {
        return set;
    }
    IServerKernelMan* servers = GetServerKernelMan();
    // One counter serves the three sibling loops of this call, while nested calls count afresh.
    // After 10 servers and 5 groups, 99985 steps remain for cameras. It bounds the length of
    // sibling chains, not the depth of the recursion.
    int steps = 0;
    for (uint32_t s = servers->GetFirstChildServerFromServer(server); s && steps < 100000;
         s = servers->GetNextSibServer(s), ++steps) {
        set.merge(CollectServerCameras(s));
    }
    for (uint32_t g = servers->GetFirstChildGroupFromServer(server); g && steps < 100000;
         g = GetGroupKernelMan()->GetNextSibGroup(g), ++steps) {
        set.merge(CollectGroupCameras(g));
    }
    for (uint32_t c = servers->GetFirstChildCameraFromServer(server); c && steps < 100000;
         c = GetCameraKernelMan()->GetNextSibCamera(c), ++steps) {
        set.merge(CollectCamera(c));
    }
    return set;
}

std::set<uint32_t> CRightPlaybackHelper::CollectGroupCameras(uint32_t group) const {
    std::set<uint32_t> set;
    // As with servers, a group without an entry in m_groups ends the descent, so its subgroups and
    // cameras are not collected.
    if (group == 0 || !m_groups.count(group)) {
        return set;
    }
    IGroupKernelMan* groups = GetGroupKernelMan();
    int steps = 0;
    for (uint32_t g = groups->GetFirstChildGroupFromGroup(group); g && steps < 100000;
         g = groups->GetNextSibGroup(g), ++steps) {
        set.merge(CollectGroupCameras(g));
    }
    for (uint32_t c = groups->GetFirstChildCameraFromGroup(group); c && steps < 100000;
         c = GetCameraKernelMan()->GetNextSibCamera(c), ++steps) {
        set.merge(CollectCamera(c));
    }
    return set;
}

std::set<uint32_t> CRightPlaybackHelper::CollectLocalGroupCameras(uint32_t group) const {
    std::set<uint32_t> set;
    ICameraKernelListMan* list = GetCameraKernelListMan();
    int steps = 0;
    // Key 0 yields an empty set here, although the list manager accepts 0; CollectLocalTreeCameras
    // walks that level itself.
    for (uint32_t c = group ? list->GetFirstLocalGroupCamera(group) : 0; c && steps < 100000;
         c = list->GetNextLocalGroupCamera(c), ++steps) {
        set.merge(CollectCamera(c));
    }
    return set;
}

std::set<uint32_t> CRightPlaybackHelper::CollectLocalTreeCameras() const {
    std::set<uint32_t> set;
    ICameraKernelListMan* list = GetCameraKernelListMan();
    int steps = 0;
    for (uint32_t g = list->GetFirstLocalGroup(); g && steps < 100000;
         g = list->GetNextLocalGroup(g), ++steps) {
        set.merge(CollectLocalGroupCameras(g));
    }
    // Cameras listed under key 0 belong to none of the groups walked above, so they need this
    // second loop. It shares the counter with the group loop.
    for (uint32_t c = list->GetFirstLocalGroupCamera(0); c && steps < 100000;
         c = list->GetNextLocalGroupCamera(c), ++steps) {
        set.merge(CollectCamera(c));
    }
    return set;
}

// The kind decides how key is read, so the two must match: a server number passed with
// kDownloadGroup would look up a group's name. The local root ignores key, and kDownloadCamera
// takes the default branch and leaves the title empty. An empty set is passed on as well.
void CRightPlaybackHelper::ShowDownload(const std::set<uint32_t>& cameras, DownloadKind kind, uint32_t key) {
    std::wstring title;
    switch (kind) {
        case kDownloadServer:
            title = GetServerShowName(key);
            break;
        case kDownloadGroup:
            title = GetGroupKernelMan()->GetGroupName(key);
            break;
        case kDownloadLocalRoot:
            title = GetLangText(L"IDS_LOCALSERVER_PARENT");
            break;
        case kDownloadLocalGroup:
            title = GetCameraKernelListMan()->GetLocalGroupName(key);
            break;
        default:
            break;
    }
    ShowCameraDownloadBatch(cameras, title);
}

void CRightPlaybackHelper::DownloadServer(uint32_t server) {
    ShowDownload(CollectServerCameras(server), kDownloadServer, server);
}
void CRightPlaybackHelper::DownloadGroup(uint32_t group) {
    ShowDownload(CollectGroupCameras(group), kDownloadGroup, group);
}
void CRightPlaybackHelper::DownloadCamera(uint32_t camera) {
    // A single camera goes through the same filter as a bulk download, so one that is open in a
    // video window gives an empty set.
    ShowDownload(CollectCamera(camera), kDownloadCamera, camera);
}
void CRightPlaybackHelper::DownloadLocalGroup(uint32_t group) {
    ShowDownload(CollectLocalGroupCameras(group), kDownloadLocalGroup, group);
}
void CRightPlaybackHelper::DownloadLocalTree() {
    ShowDownload(CollectLocalTreeCameras(), kDownloadLocalRoot, 0);
}

// --- events ---

void CRightPlaybackHelper::OnServerPrivilige(uint32_t server) {
    // Playback and record rights feed the tooltip and the filters, so a change of rights refreshes
    // the server's cameras and not just their tips.
    RefreshServerCameras(server, true);
}
void CRightPlaybackHelper::OnCameraPBNServerExInfo(uint32_t camera) {
    // The extended store information is read here for tooltip lines, so this event and the three
    // like it leave the item's place and visibility alone.
    UpdateCameraTip(camera);
}
void CRightPlaybackHelper::OnCameraPBNServerBKExInfo(uint32_t camera) {
    UpdateCameraTip(camera);
}
void CRightPlaybackHelper::OnCameraPBSDCardExInfo(uint32_t camera) {
    UpdateCameraTip(camera);
}
void CRightPlaybackHelper::OnCameraRTOnline(uint32_t camera) {
    UpdateCameraTip(camera);
}

// With 5 chosen, an SD card event refreshes its camera and a NAS event, which passes 6, does
// nothing. Skipped events need no replay, because OnPBPlaySource refreshes the whole tree when the
// choice changes.
void CRightPlaybackHelper::RefreshForSource(uint32_t camera, uint32_t source) {
    if (GetPlaySettingMan()->GetPBPlaySource() == source) {
        RefreshCamera(camera, false);
    }
}
void CRightPlaybackHelper::OnCameraPBAutoValid(uint32_t camera) {
    // The number passed by this and the following handlers must equal what GetPBPlaySource returns
    // for that source; a wrong one would drop the event silently.
    RefreshForSource(camera, 2);
}
void CRightPlaybackHelper::OnCameraPBNServer(uint32_t camera) {
    RefreshForSource(camera, 4);
}
void CRightPlaybackHelper::OnCameraPBNServerValid(uint32_t camera) {
    RefreshForSource(camera, 4);
}
void CRightPlaybackHelper::OnCameraPBNServerBK(uint32_t camera) {
    RefreshForSource(camera, 8);
}
void CRightPlaybackHelper::OnCameraPBNServerBKValid(uint32_t camera) {
    RefreshForSource(camera, 8);
}
void CRightPlaybackHelper::OnCameraPBSDCard(uint32_t camera) {
    RefreshForSource(camera, 5);
}
void CRightPlaybackHelper::OnCameraPBSDCardValid(uint32_t camera) {
    RefreshForSource(camera, 5);
}
void CRightPlaybackHelper::OnCameraPBNAS(uint32_t camera) {
    RefreshForSource(camera, 6);
}
void CRightPlaybackHelper::OnCameraPBNASValid(uint32_t camera) {
    RefreshForSource(camera, 6);
}
void CRightPlaybackHelper::OnPBShowType() {
    // The show type, the filter and the source apply to the tree as a whole, so these three
    // handlers refresh it completely.
    RefreshAllCameras();
}
void CRightPlaybackHelper::OnPBShowFilter() {
    RefreshAllCameras();
}
void CRightPlaybackHelper::OnPBPlaySource() {
    RefreshAllCameras();
}
