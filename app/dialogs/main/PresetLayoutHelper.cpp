/*
 * Keeps a record of wanted cameras, m_current, and brings the live windows into line with it.
 * Notifications lead to TryPlaceCamera for one camera or PlaceAllPresetCameras for the whole
 * record. Placing opens the camera if needed, drops stale bindings, swaps windows into order and
 * binds again. In an entry the id says which camera is wanted, and the key says which open camera
 * fills it, with 0 for unbound. Alarm pop-ups take a separate path that opens cameras without
 * consulting the record, and one timer serves both paths.
 */
#include "app/dialogs/main/PresetLayoutHelper.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/IServerKernelListMan.h"

namespace {

constexpr int kLiveMode = 1;
// The same tick also places the cameras whose download has ended, so such a camera can wait up to
// ten seconds for its window.
constexpr uint32_t kAlarmPeriodMs = 10000;
// Server lists and window walks are bounded even if a list were to loop.
constexpr int kWalkLimit = 100000;

// A missing play mode manager counts as not live, so the handlers then do nothing.
bool IsLive() {
    IPlayModeMan* playMode = GetPlayModeMan();
    return playMode != nullptr && playMode->GetPlayMode() == kLiveMode;
}

uint32_t WindowCamera(int index) {
    return GetVideoCameraMan()->GetCamera(index);
}

bool IsShown(uint32_t camera) {
    return GetVideoCameraMan()->GetIndex(camera) >= 0;
}

uint32_t IdOf(uint32_t camera) {
    return GetCameraKernelMan()->GetCameraID(camera);
}

uint32_t EntryId(const PresetCameraInfo& entry) {
    return static_cast<uint32_t>(entry.cameraId);
}

// The record stores keys as signed integers while the managers use unsigned ones; the cast gives
// back the same key that BindWindowCameras stored.
uint32_t EntryKey(const PresetCameraInfo& entry) {
    return static_cast<uint32_t>(entry.cameraKey);
}

// Tests against the windows that exist now. The record's own layout can differ from that, so an
// entry that passed NormalizePresetCameras may still point outside the present windows.
bool IsWindowOfLayout(int index) {
    return index >= 0 && index < WindowCount();
}

// Every server of the server list: the local servers first, then the others depth first.
template <class Visit>
void ForEachServer(Visit visit) {
    IServerKernelListMan* list = GetServerKernelListMan();
    if (list == nullptr)
        return;
    int steps = 0;
    for (uint32_t server = list->GetFirstServer(); server != 0 && steps < kWalkLimit; ++steps) {
        // The successor is read before the visit, so the walk does not depend on the current
        // server still being in the list afterwards.
        const uint32_t next = list->GetNextServer(server);
        visit(server);
        server = next;
    }
}

}  // namespace

CPresetLayoutHelper::CPresetLayoutHelper() {
    LinkSinks(true);
    // The timer id is kept because OnWindowTimer compares it with each tick it receives.
    m_alarmTimer = GetWindowTimerMan()->SetTimer(this, kAlarmPeriodMs);
}

CPresetLayoutHelper::~CPresetLayoutHelper() {
    GetWindowTimerMan()->KillTimer(m_alarmTimer);
    LinkSinks(false);
}

// One list serves both linking and unlinking, so a sink added here is also released by the
// destructor. A sink left linked would leave its manager calling a destroyed object.
void CPresetLayoutHelper::LinkSinks(bool link) {
    using zelk::LinkSink;
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    ICameraExInfoMan* info = GetCameraExInfoMan();
    IConfigSettingMan* config = GetConfigSettingMan();
    LinkSink<IPresetLayoutEnableSink>(presets, this, link);
    LinkSink<IPresetLayoutInsertSink>(presets, this, link);
    LinkSink<IPresetLayoutRemoveSink>(presets, this, link);
    LinkSink<IPresetLayoutCameraKeySink>(presets, this, link);
    LinkSink<ICameraAppendSink>(GetCameraKernelMan(), this, link);
    LinkSink<IPosPlayLayoutSink>(GetLayoutMan(), this, link);
    LinkSink<IPlayModeSink>(GetPlayModeMan(), this, link);
    LinkSink<IRTShowTypeSink>(GetPlaySettingMan(), this, link);
    LinkSink<ICameraRTOnlineSink>(info, this, link);
    LinkSink<ICameraPriExpiredSink>(info, this, link);
    LinkSink<ICameraPriForbiddenSink>(info, this, link);
    LinkSink<ICameraMotionSink>(info, this, link);
    LinkSink<ICameraPlatSink>(info, this, link);
    LinkSink<ICameraNVRanalyzeSink>(info, this, link);
    LinkSink<IAlarmMotionEnableSink>(config, this, link);
    LinkSink<IAlarmPlatEnableSink>(config, this, link);
    LinkSink<IAlarmPopEnableSink>(config, this, link);
    LinkSink<IPBDownRemoveCameraSink>(GetPBDownMan(), this, link);
    LinkSink<IPBDownFinishCameraSink>(GetPBDownMan(), this, link);
}

// --- notifications, live view only ---

void CPresetLayoutHelper::OnPresetLayoutEnable(int number) {
    if (!IsLive())
        return;
    if (number != 0)
        ShowPresetLayout(number);
    else
        ClearPresetLayout();
}

// A preset layout stored anew while shown is no longer followed.
void CPresetLayoutHelper::OnPresetLayoutInsert(int id) {
    if (IsLive() && id == m_current.layoutId)
        ClearPresetLayout();
}

void CPresetLayoutHelper::OnPresetLayoutRemove(int number) {
    // Number 0 ends the following whichever layout is shown; another number does so only if it is
    // the one being followed.
    if (IsLive() && (number == 0 || number == m_current.layoutId))
        ClearPresetLayout();
}

// The camera was closed while the preset stays shown: the same camera reached through another
// server may take its window.
void CPresetLayoutHelper::OnPresetLayoutCameraKey(uint32_t camera) {
    if (!IsLive())
        return;
    const uint32_t id = IdOf(camera);
    ForEachServer([this, id, camera](uint32_t server) {
        const uint32_t other = GetCameraKernelMan()->GetCameraKeyFromIDEx(id, server);
        // The closed camera itself is passed over, otherwise it would be reopened at once in the
        // window it has just left.
        if (other != 0 && other != camera)
            TryPlaceCamera(other);
    });
}

void CPresetLayoutHelper::OnCameraAppend(uint32_t camera) {
    if (IsLive())
        TryPlaceCamera(camera);
}

void CPresetLayoutHelper::OnCameraRTOnline(uint32_t camera) {
    OnCameraAppend(camera);
}

void CPresetLayoutHelper::OnCameraPriExpired(uint32_t camera) {
    OnCameraAppend(camera);
}

void CPresetLayoutHelper::OnCameraPriForbidden(uint32_t camera) {
    OnCameraAppend(camera);
}

void CPresetLayoutHelper::OnPosPlayLayout() {
    if (IsLive())
        PlaceAllPresetCameras();
}

void CPresetLayoutHelper::OnRTShowType() {
    OnPosPlayLayout();
}

void CPresetLayoutHelper::OnPlayMode() {
    if (!IsLive())
        return;
    // Recorded cameras go first, so that alarm cameras get only the free windows left over.
    PlaceAllPresetCameras();
    PopAlarmCameras();
}

void CPresetLayoutHelper::OnCameraMotion(uint32_t camera) {
    if (IsLive())
        PopAlarmCamera(camera);
}

void CPresetLayoutHelper::OnCameraPlat(uint32_t camera) {
    OnCameraMotion(camera);
}

void CPresetLayoutHelper::OnCameraNVRanalyze(uint32_t camera) {
    OnCameraMotion(camera);
}

void CPresetLayoutHelper::OnAlarmMotionEnable() {
    if (IsLive())
        PopMotionCameras();
}

void CPresetLayoutHelper::OnAlarmPlatEnable() {
    if (IsLive())
        PopPlatCameras();
}

void CPresetLayoutHelper::OnAlarmPopEnable() {
    if (IsLive())
        PopAlarmCameras();
}

void CPresetLayoutHelper::OnPBDownRemoveCamera(uint32_t camera) {
    // The set absorbs repeats: a camera reported both as removed and as finished before the tick
    // is placed once.
    if (IsLive())
        m_downloaded.insert(camera);
}

void CPresetLayoutHelper::OnWindowTimer(uint32_t timerId) {
    if (timerId != m_alarmTimer)
        return;
    // The set is emptied before the loop runs, so a camera reported during placing goes into the
    // fresh set and waits for the next tick instead of disturbing this iteration. If live view has
    // ended meanwhile, the cameras taken out are dropped.
    for (const uint32_t camera : std::exchange(m_downloaded, {})) {
        if (IsLive())
            TryPlaceCamera(camera);
    }
    // Repeating the pop-up on each tick gives a camera still in alarm another chance when no
    // window was free earlier.
    OnAlarmPopEnable();
}

// --- following a preset layout ---

void CPresetLayoutHelper::ShowPresetLayout(int number) {
    // The record is replaced and normalised before cameras close and the layout changes, so a
    // notification arriving in between already works with the new preset. Placing comes last
    // because it needs the new windows.
    GetPresetLayoutMan()->GetPresetLayout(m_current, number);
    NormalizePresetCameras();
    CloseAllCameras(true, false);
    GetLayoutMan()->SetLayout(m_current.layout, true);
    PlaceAllPresetCameras();
}

void CPresetLayoutHelper::ClearPresetLayout() {
    // The record is taken from the windows as they stand, and number 0 marks it as belonging to no
    // preset.
    m_current = CaptureCurrentLayout();
    m_current.layoutId = 0;
    m_current.check = false;
    NormalizePresetCameras();
}

// One entry per window of the record, the first one given.
void CPresetLayoutHelper::NormalizePresetCameras() {
    std::set<int> windows;
    // The unsigned comparison rejects negative indexes along with those that are too large, and a
    // rejected index never enters the set. With layout 4, entries for windows 0, 2, 2, -1 and 4
    // shrink to 0 and the first 2.
    std::erase_if(m_current.cameras, [this, &windows](const PresetCameraInfo& entry) {
        const bool keep =
            static_cast<unsigned>(entry.windowIndex) < static_cast<unsigned>(m_current.layout) &&
            windows.insert(entry.windowIndex).second;
        return !keep;
    });
}

void CPresetLayoutHelper::PlaceAllPresetCameras() {
    // Placing binds keys but never adds or removes entries; the ids are taken first all the same.
    std::vector<uint32_t> ids;
    for (const PresetCameraInfo& entry : m_current.cameras) {
        const uint32_t id = EntryId(entry);
        // Each id is placed once however many entries ask for it, and id 0 marks an entry without
        // a camera: ids 7, 0, 7, 9 give 7 and 9.
        if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    for (uint32_t id : ids)
        PlaceCameraById(id);
}

bool CPresetLayoutHelper::PlaceCameraById(uint32_t id) {
    bool placed = false;
    // The walk goes on after a success, because several entries may want the same id and cameras
    // on different servers can fill them. NeedsMoreWindows stops the opening once enough windows
    // show it.
    ForEachServer([this, id, &placed](uint32_t server) {
        const uint32_t camera = GetCameraKernelMan()->GetCameraKeyFromIDEx(id, server);
        if (camera != 0 && TryPlaceCamera(camera))
            placed = true;
    });
    return placed;
}

// Compares how many entries want the camera's id with how many windows show it. Ids are compared,
// not keys, so the same camera reached through another server counts too. With two entries for id
// 7 and one window showing it, 1 is less than 2 and another may open.
bool CPresetLayoutHelper::NeedsMoreWindows(uint32_t camera) {
    const uint32_t id = IdOf(camera);
    const auto wanted = std::count_if(m_current.cameras.begin(), m_current.cameras.end(),
                                      [id](const PresetCameraInfo& entry) { return EntryId(entry) == id; });
    if (wanted == 0)
        return false;
    const int count = WindowCount();
    if (count == 0)
        return true;
    long showing = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t shown = WindowCamera(i);
        showing += shown != 0 && IdOf(shown) == id ? 1 : 0;
    }
    return showing < wanted;
}

// Returns true when the camera is shown and the windows were put in order, even if nothing had to
// be opened. A camera being downloaded is refused, and so is one that is not shown and has no
// entry waiting or no window to use.
bool CPresetLayoutHelper::TryPlaceCamera(uint32_t camera) {
    if (IsCameraDownloading(camera))
        return false;
    if (!IsShown(camera)) {
        if (!NeedsMoreWindows(camera))
            return false;
        // A free window is preferred even if it is not the entry's own, since ArrangeOpenCameras
        // moves the camera afterwards. Another camera is closed only when no window is free.
        int index = GetFirstFreeVideoWindow();
        if (index < 0) {
            index = FindWindowToTake(camera);
            if (index < 0)
                return false;
            CloseRTCamera(WindowCamera(index), true, false);
        }
        OpenRTCameraInWindow(camera, index, false, true);
    }
    // The order matters: stale keys must go before they can steer the arranging, and binding reads
    // the windows, so it has to follow the swaps.
    UnbindStaleCameras();
    ArrangeOpenCameras();
    BindWindowCameras();
    return true;
}

int CPresetLayoutHelper::FindWindowToTake(uint32_t camera) {
    const uint32_t id = IdOf(camera);
    // An entry already bound to this very camera wins, whatever its window shows now.
    for (const PresetCameraInfo& entry : m_current.cameras) {
        if (EntryId(entry) == id && EntryKey(entry) == camera && IsWindowOfLayout(entry.windowIndex))
            return entry.windowIndex;
    }
    // An entry's window that shows a camera of another id: unbound entries first, then entries
    // bound to another camera.
    for (const bool bound : {false, true}) {
        for (const PresetCameraInfo& entry : m_current.cameras) {
            const uint32_t key = EntryKey(entry);
            if (EntryId(entry) != id || (key != 0) != bound || key == camera ||
                !IsWindowOfLayout(entry.windowIndex))
                continue;
            const uint32_t shown = WindowCamera(entry.windowIndex);
            // A window already showing this id is left alone, since taking it would only replace
            // the camera with its own equal. If an unbound entry for id 7 has window 2 and that
            // window shows id 9, the result is 2.
            if (shown != 0 && IdOf(shown) != id)
                return entry.windowIndex;
        }
    }
    return -1;
}

void CPresetLayoutHelper::UnbindStaleCameras() {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    for (PresetCameraInfo& entry : m_current.cameras) {
        const uint32_t key = EntryKey(entry);
        // HasCamera is asked before the id is read, so a removed camera is never looked up. Only
        // the key is cleared; the id stays, and the entry can be bound again later.
        if (key != 0 &&
            (EntryId(entry) == 0 || !cameras->HasCamera(key) || cameras->GetCameraID(key) != EntryId(entry)))
            entry.cameraKey = 0;
    }
}

// Plans target windows for the shown cameras (bound entries first, then entries of the same id,
// then the lowest windows left) and swaps each camera into its target in ascending order.
void CPresetLayoutHelper::ArrangeOpenCameras() {
    const int count = WindowCount();
    // Maps target window to camera. Its ascending key order is also the order of the swaps below.
    std::map<int, uint32_t> plan;
    std::set<uint32_t> planned;
    auto entryWindow = [this, count, &plan](uint32_t camera, bool byKey) {
        const uint32_t id = IdOf(camera);
        for (const PresetCameraInfo& entry : m_current.cameras) {
            if (EntryId(entry) != id || (byKey && EntryKey(entry) != camera))
                continue;
            const bool usable =
                entry.windowIndex >= 0 && entry.windowIndex < count && plan.count(entry.windowIndex) == 0;
            return usable ? entry.windowIndex : -1;
        }
        return -1;
    };
    // All windows are checked for bound entries before any match by id alone, so a camera cannot
    // lose its own window to another one with the same id.
    for (const bool byKey : {true, false}) {
        for (int i = 0; i < count; ++i) {
            const uint32_t camera = WindowCamera(i);
            if (camera == 0 || planned.count(camera) != 0)
                continue;
            const int target = entryWindow(camera, byKey);
            if (target >= 0) {
                plan[target] = camera;
                planned.insert(camera);
            }
        }
    }
    int lowest = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t camera = WindowCamera(i);
        if (camera == 0 || planned.count(camera) != 0)
            continue;
        // The search stays within the layout: targets are distinct, and there are never more
        // cameras to plan than windows.
        while (plan.count(lowest) != 0)
            ++lowest;
        plan[lowest] = camera;
        planned.insert(camera);
    }
    IVideoCameraMan* windows = GetVideoCameraMan();
    for (const auto& [target, camera] : plan) {
        // The position is read afresh because earlier swaps may have moved the camera. A finished
        // target is not disturbed again. If windows show A, B, C and the plan is C, A, B, swapping
        // 2 with 0 gives C, B, A, and swapping 2 with 1 gives C, A, B.
        const int now = windows->GetIndex(camera);
        if (now >= 0 && now != target)
            SwapVideoWindows(now, target, true);
    }
}

// A window's camera binds to its entry when the ids agree and no other entry holds it.
void CPresetLayoutHelper::BindWindowCameras() {
    // Keys already held are collected from all entries first, so that an early unbound entry
    // cannot claim a camera that a later entry holds.
    std::set<uint32_t> bound;
    for (const PresetCameraInfo& entry : m_current.cameras) {
        if (entry.cameraKey != 0)
            bound.insert(EntryKey(entry));
    }
    for (PresetCameraInfo& entry : m_current.cameras) {
        if (EntryId(entry) == 0 || entry.cameraKey != 0 || !IsWindowOfLayout(entry.windowIndex))
            continue;
        const uint32_t shown = WindowCamera(entry.windowIndex);
        if (shown != 0 && bound.count(shown) == 0 && IdOf(shown) == EntryId(entry)) {
            entry.cameraKey = static_cast<int>(shown);
            bound.insert(shown);
        }
    }
}

// --- alarm pop-up ---

void CPresetLayoutHelper::PopAlarmCamera(uint32_t camera) {
    IConfigSettingMan* config = GetConfigSettingMan();
    ICameraExInfoMan* info = GetCameraExInfoMan();
    // The pop-up switch governs both kinds of alarm, and a camera being downloaded is not opened.
    if (config->GetAlarmPop() == 0 || IsCameraDownloading(camera))
        return;
    if (config->GetAlarmMotion() != 0 && (info->GetMotion(camera) != 0 || info->GetNVRanalyze(camera) != 0) &&
        !IsShown(camera))
        OpenRTCameraInFreeWindow(camera, false);
    // IsShown is asked again because the motion branch may just have opened the camera.
    if (config->GetAlarmPlat() != 0 && info->GetPlat(camera) != 0 && !IsShown(camera))
        OpenRTCameraInFreeWindow(camera, false);
}

void CPresetLayoutHelper::PopMotionCameras() {
    IConfigSettingMan* config = GetConfigSettingMan();
    // PopAlarmCamera checks these switches too; testing them here spares walking the lists when
    // nothing could open.
    if (config->GetAlarmPop() == 0 || config->GetAlarmMotion() == 0)
        return;
    ICameraExInfoMan* info = GetCameraExInfoMan();
    for (uint32_t camera : info->GetMotionCameras())
        PopAlarmCamera(camera);
    // A camera in both lists is not opened twice, as PopAlarmCamera skips one that is already
    // shown.
    for (uint32_t camera : info->GetNVRanalyzeCameras())
        PopAlarmCamera(camera);
}

void CPresetLayoutHelper::PopPlatCameras() {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config->GetAlarmPop() == 0 || config->GetAlarmPlat() == 0)
        return;
    for (uint32_t camera : GetCameraExInfoMan()->GetPlatCameras())
        PopAlarmCamera(camera);
}

// Motion goes before plat, so when free windows run short the motion and NVRanalyze cameras are
// tried first.
void CPresetLayoutHelper::PopAlarmCameras() {
    PopMotionCameras();
    PopPlatCameras();
}
