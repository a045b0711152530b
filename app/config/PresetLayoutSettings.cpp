// Preset layouts: four parallel lists of layouts, and three camera lists per layout id.
#include "app/config/ConfigerSettingMan.h"
#include "base/TextConv.h"

namespace {

// Inclusive upper end of the ids SetPresetLayoutList accepts; 0 is a valid id too.
constexpr int kLargestLayoutId = 64;

// Builds the list key of one layout: id 3 with "_ID" gives "PresetLayout_3_ID". Reader and writer
// both go through here, so their keys cannot drift apart.
std::wstring CameraKey(int layoutId, const wchar_t* field) {
    return L"PresetLayout_" + FormatSignedNumberW(layoutId, 1, L'0', 10) + field;
}

}  // namespace

// Joins the four lists by entry number, led by the ids. An entry missing from one of the other
// lists is left out, and the entries after it still match up because the number, not the position,
// is compared.
std::vector<PresetLayoutInfo> CConfigerSettingMan::GetPresetLayoutList() const {
    const auto ids = GetIntList(L"PresetLayout_ID", L"_preset");
    const auto names = GetStringList(L"PresetLayout_Name", L"_name");
    const auto layouts = GetIntList(L"PresetLayout_Layout", L"_layout");
    const auto checks = GetIntList(L"PresetLayout_Check", L"_check");
    std::vector<PresetLayoutInfo> result;
    for (const auto& [entry, id] : ids) {
        auto name = names.find(entry);
        auto layout = layouts.find(entry);
        auto check = checks.find(entry);
        if (name == names.end() || layout == layouts.end() || check == checks.end()) {
            continue;
        }
        PresetLayoutInfo info;
        info.layoutId = id;
        info.name = name->second;
        info.layout = layout->second;
        info.check = check->second != 0;
        // Keys of ids outside 0..64 are not bound, so such a layout reads without cameras.
        const auto cameraIds = GetIntList(CameraKey(id, L"_ID"), L"_id");
        const auto cameraNames = GetStringList(CameraKey(id, L"_Name"), L"_name");
        const auto indexes = GetIntList(CameraKey(id, L"_Index"), L"_index");
        // Cameras are joined the same way, by their number within the layout; id 0 counts as no
        // camera.
        for (const auto& [cameraEntry, cameraId] : cameraIds) {
            auto cameraName = cameraNames.find(cameraEntry);
            auto index = indexes.find(cameraEntry);
            if (cameraId != 0 && cameraName != cameraNames.end() && index != indexes.end()) {
                info.cameras.push_back({cameraId, 0, cameraName->second, index->second});
            }
        }
        result.push_back(info);
    }
    return result;
}

bool CConfigerSettingMan::SetPresetLayoutList(const std::vector<PresetLayoutInfo>& layouts) {
    // Checked before anything is written, so a layout that cannot be stored changes nothing.
    for (const PresetLayoutInfo& info : layouts) {
        if (info.layoutId < 0 || info.layoutId > kLargestLayoutId) {
            return false;
        }
    }
    // Refused before the first list is built, so these cases write nothing either.
    if (m_lists.empty() || !m_attached) {
        return false;
    }
    std::map<int, int> ids;
    std::map<int, std::wstring> names;
    std::map<int, int> windowCounts;
    std::map<int, int> checks;
    int entry = 0;
    for (const PresetLayoutInfo& info : layouts) {
        // Entries are numbered from 1 by position, not by id: layouts with ids 7, 2 and 40 become
        // entries 1, 2 and 3. Gaps that the reader skipped are closed this way.
        ++entry;
        ids[entry] = info.layoutId;
        names[entry] = info.name;
        windowCounts[entry] = info.layout;
        checks[entry] = info.check ? 1 : 0;
        std::map<int, int> cameraIds;
        std::map<int, std::wstring> cameraNames;
        std::map<int, int> indexes;
        int position = 0;
        for (const PresetCameraInfo& camera : info.cameras) {
            ++position;
            cameraIds[position] = camera.cameraId;
            cameraNames[position] = camera.cameraName;
            indexes[position] = camera.windowIndex;
        }
        // The three maps share their positions, which the reader needs to join them. The keys
        // depend on the id alone, so two layouts with the same id would write to the same three
        // lists.
        if (!SetIntList(CameraKey(info.layoutId, L"_ID"), L"_id", cameraIds) ||
            !SetStringList(CameraKey(info.layoutId, L"_Name"), L"_name", cameraNames) ||
            !SetIntList(CameraKey(info.layoutId, L"_Index"), L"_index", indexes)) {
            return false;
        }
    }
    // Reached once the camera lists of each layout are stored; the first list that fails ends the
    // chain.
    return SetIntList(L"PresetLayout_ID", L"_preset", ids) &&
           SetStringList(L"PresetLayout_Name", L"_name", names) &&
           SetIntList(L"PresetLayout_Layout", L"_layout", windowCounts) &&
           SetIntList(L"PresetLayout_Check", L"_check", checks);
}
