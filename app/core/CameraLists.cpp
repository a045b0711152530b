/*
 * Decides which cameras appear in the live and playback trees and which are refused for viewing or
 * playing, and walks the camera list. Each decision is worked out anew from the play settings, the
 * per-camera facts and, for playback, the rights in CameraRights, so nothing here has to be
 * refreshed when a setting changes. A tree test first applies the show type and then, if asked,
 * the text filter, for which both trees share one matcher. The playback functions without a source
 * argument read the chosen source and pass it to their ForSource forms.
 */
#include "app/core/CameraLists.h"

#include "app/core/CameraRights.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IGroupKernelMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/servers/UpperName.h"
#include "app/model/settings/IConfigSettingMan.h"

namespace {

constexpr int kFilterByName = 0;
constexpr int kFilterByGroup = 1;

// An empty text never matches, not even an empty part, which find alone would report as found at
// position 0.
bool Contains(const std::wstring& text, const std::wstring& part) {
    return !text.empty() && text.find(part) != std::wstring::npos;
}

bool IsRightLost(ICameraExInfoMan* facts, uint32_t camera) {
    return facts->GetPriExpired(camera) || facts->GetPriForbidden(camera);
}

// One sign is enough. Without a session manager its motion state is skipped and the other four
// facts still count.
bool HasAlarm(ICameraExInfoMan* facts, uint32_t camera) {
    IVideoSessionMan* sessions = GetVideoSessionMan();
    return facts->GetMotion(camera) != 0 || facts->GetPlat(camera) != 0 ||
           (sessions != nullptr && sessions->GetMotion(camera)) || facts->GetLinestate(camera) != 0 ||
           facts->GetNVRanalyze(camera) != 0;
}

// The filter text is compared in upper case on both sides.
bool MatchFilter(uint32_t camera, const std::wstring& text, int mode) {
    // Only the filter is converted here. The camera and group names are searched as the kernels
    // return them, so they have to arrive in upper case already.
    const std::wstring filter = ToUpperName(text);
    if (filter.empty())
        return true;
    if (mode == kFilterByName) {
        // Without a kernel the name stays empty, and Contains then rejects the camera.
        ICameraKernelMan* kernel = GetCameraKernelMan();
        std::wstring name;
        if (kernel != nullptr)
            kernel->GetCameraNameEx(name, camera);
        return Contains(name, filter);
    }
    // An unknown mode filters nothing out.
    if (mode != kFilterByGroup)
        return true;
    // Cameras of the local server take their group from the list manager, and only that one group
    // is tested; there is no climb through parents as below.
    if (IsCameraOfLocalServer(camera)) {
        ICameraKernelListMan* list = GetCameraKernelListMan();
        const uint32_t group = list != nullptr ? list->GetCameraLocalGroup(camera) : 0;
        // A nonzero group proves that list is not null, so the test for 0 must stay in front of
        // the name lookup.
        return group != 0 && Contains(list->GetLocalGroupUpperName(group), filter);
    }
    ICameraKernelMan* kernel = GetCameraKernelMan();
    IGroupKernelMan* groups = GetGroupKernelMan();
    if (kernel == nullptr || groups == nullptr)
        return false;
    // Climbs from the camera's own group to the outermost one, and a match at any level is enough.
    // With a camera in GATE inside NORTH, the filter "nor" becomes "NOR", misses GATE and matches
    // NORTH. A camera without a group fails.
    for (uint32_t group = kernel->GetParentGroupFromCamera(camera); group != 0;
         group = groups->GetParentGroupFromGroup(group)) {
        if (Contains(groups->GetGroupNameEx(group), filter))
            return true;
    }
    return false;
}

// The "has" and "valid" facts of a playback source; false for a source that is none of 2, 4, 5,
// 6 and 8.
bool SourceFacts(ICameraExInfoMan* facts, uint32_t camera, uint32_t source, bool& has, bool& valid) {
    switch (source) {
        // Source 2 counts as present for every camera, so playback show type 0 hides none of them
        // for it; only the valid flag varies.
        case 2:
            has = true;
            valid = facts->GetPBAutoValid(camera);
            return true;
        case 4:
            has = facts->GetPBNServer(camera);
            valid = facts->GetPBNServerValid(camera);
            return true;
        case 5:
            has = facts->GetPBSDCard(camera);
            valid = facts->GetPBSDCardValid(camera);
            return true;
        case 6:
            has = facts->GetPBNAS(camera);
            valid = facts->GetPBNASValid(camera);
            return true;
        case 8:
            has = facts->GetPBNServerBK(camera);
            valid = facts->GetPBNServerBKValid(camera);
            return true;
        // The two outputs are left untouched here, which is why callers set them to false first.
        default:
            return false;
    }
}

// Does not look at the "has" fact; callers that need it test it themselves. The privilege record
// is fetched only when the recordings are valid.
bool IsPlayable(ICameraExInfoMan* facts, uint32_t camera, bool valid) {
    return valid && HasPlaybackRight(camera) && !IsRightLost(facts, camera);
}

// The fallback 0 is a source SourceFacts refuses, so without settings the playback tree shows no
// camera and none is reported as not playable.
uint32_t PlaySource() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    return settings != nullptr ? settings->GetPBPlaySource() : 0;
}

}  // namespace

std::vector<uint32_t> GetAllCameras() {
    std::vector<uint32_t> cameras;
    ICameraKernelListMan* list = GetCameraKernelListMan();
    if (list == nullptr)
        return cameras;
    // Handle 0 marks the end of the list and so can never stand for a camera.
    for (uint32_t camera = list->GetFirstItem(); camera != 0; camera = list->GetNextItem(camera))
        cameras.push_back(camera);
    return cameras;
}

uint32_t GetPrevCamera(uint32_t camera) {
    ICameraKernelListMan* list = GetCameraKernelListMan();
    return list != nullptr ? list->GetPrevItem(camera) : 0;
}

uint32_t GetNextCamera(uint32_t camera) {
    ICameraKernelListMan* list = GetCameraKernelListMan();
    return list != nullptr ? list->GetNextItem(camera) : 0;
}

// If a manager is missing the camera is shown, even with the filter flag set; the playback test
// answers the opposite way.
bool IsRTCameraShown(uint32_t camera, bool filter) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    ICameraExInfoMan* facts = GetCameraExInfoMan();
    if (settings == nullptr || facts == nullptr)
        return true;
    int type = settings->GetRTShowType();
    IConfigSettingMan* config = GetConfigSettingMan();
    // Show type 4 needs at least one of the two alarm settings to be nonzero. Otherwise it becomes
    // type 0, which lists all cameras, instead of leaving a tree picked by alarms.
    if (type == 4 && (config == nullptr || (config->GetAlarmMotion() == 0 && config->GetAlarmPlat() == 0)))
        type = 0;
    bool shown = true;
    // Types 1, 2 and 3 split the cameras without overlap: a lost right puts a camera under 3
    // whether it is online or not. Any other type except 4 shows everything.
    switch (type) {
        case 1:
            shown = facts->GetRTOnline(camera) && !IsRightLost(facts, camera);
            break;
        case 2:
            shown = !facts->GetRTOnline(camera) && !IsRightLost(facts, camera);
            break;
        case 3:
            shown = IsRightLost(facts, camera);
            break;
        case 4:
            shown = HasAlarm(facts, camera);
            break;
        default:
            break;
    }
    return shown && (!filter || MatchRTCameraFilter(camera));
}

bool MatchRTCameraFilter(uint32_t camera) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (settings == nullptr)
        return true;
    // Preset so that the mode has a defined value even if the getter leaves it alone.
    int mode = kFilterByName;
    const std::wstring text = settings->GetRTShowFilter(&mode);
    return MatchFilter(camera, text, mode);
}

// Without the facts manager no camera counts as restricted.
bool IsCameraViewRestricted(uint32_t camera) {
    ICameraExInfoMan* facts = GetCameraExInfoMan();
    return facts != nullptr && (!facts->GetRTOnlineEx(camera) || IsRightLost(facts, camera));
}

bool IsPBCameraShown(uint32_t camera, bool filter) {
    return IsPBCameraShownForSource(camera, PlaySource(), filter);
}

bool IsPBCameraShownForSource(uint32_t camera, uint32_t source, bool filter) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    ICameraExInfoMan* facts = GetCameraExInfoMan();
    bool has = false, valid = false;
    if (settings == nullptr || facts == nullptr || !SourceFacts(facts, camera, source, has, valid))
        return false;
    bool shown = false;
    // Type 2 is the exact complement of type 1, so it also lists cameras that have no recordings
    // at all for the source. A type outside 0 to 2 shows nothing, whereas an unknown type in the
    // live tree shows everything.
    switch (settings->GetPBShowType()) {
        case 0:
            shown = has;
            break;
        case 1:
            shown = IsPlayable(facts, camera, valid);
            break;
        case 2:
            shown = !IsPlayable(facts, camera, valid);
            break;
        default:
            break;
    }
    return shown && (!filter || MatchPBCameraFilter(camera));
}

bool MatchPBCameraFilter(uint32_t camera) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (settings == nullptr)
        return true;
    int mode = kFilterByName;
    const std::wstring text = settings->GetPBShowFilter(&mode);
    return MatchFilter(camera, text, mode);
}

bool IsPBCameraNotPlayable(uint32_t camera) {
    return IsPBCameraNotPlayableForSource(camera, PlaySource());
}

// False for an unknown source as well, so false alone does not prove that the camera can be
// played.
bool IsPBCameraNotPlayableForSource(uint32_t camera, uint32_t source) {
    ICameraExInfoMan* facts = GetCameraExInfoMan();
    bool has = false, valid = false;
    if (facts == nullptr || !SourceFacts(facts, camera, source, has, valid))
        return false;
    return !has || !IsPlayable(facts, camera, valid);
}
