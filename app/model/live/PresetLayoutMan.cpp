/*
 * Keeps the preset layouts in a map ordered by id and mirrors them in the register. Load fills the
 * map once at construction and drops unusable records; inserting and removing write the whole list
 * back before they raise their event. Selecting a layout and camera keys change nothing here and
 * are passed to the sinks as events.
 */
#include "app/model/live/PresetLayoutMan.h"

#include <set>
#include <vector>

namespace {

constexpr int kMaxPresetLayouts = 32;

// Sink selects the observable base to notify, and Method the handler called on its sinks.
template <class Sink, auto Method, class... Args>
void Raise(IPresetLayoutMan* man, Args... args) {
    man->zelk::IZelkObservable<Sink>::Notify(zelk::COperator<Sink, Method, Args...>(args...));
}

}  // namespace

CPresetLayoutMan::CPresetLayoutMan(IRegisterMan* registerMan, IModuleConfigMan* moduleConfigMan)
    : m_registerMan(registerMan), m_moduleConfigMan(moduleConfigMan) {
    int enable = 0;
    // A failed read counts as off, the same as a stored 0.
    m_autoEnable = m_registerMan->GetPresetLayoutEnable(enable) && enable != 0;
    Load();
}

CPresetLayoutMan::~CPresetLayoutMan() {
    // Uses the register manager, which must still exist at this point.
    Store();
}

void CPresetLayoutMan::OnPresetLayoutEnable(int number) {
    Raise<IPresetLayoutEnableSink, &IPresetLayoutEnableSink::OnPresetLayoutEnable>(this, number);
}
void CPresetLayoutMan::OnPresetLayoutAutoEnable() {
    Raise<IPresetLayoutAutoEnableSink, &IPresetLayoutAutoEnableSink::OnPresetLayoutAutoEnable>(this);
}
void CPresetLayoutMan::OnPresetLayoutInsert(int id) {
    Raise<IPresetLayoutInsertSink, &IPresetLayoutInsertSink::OnPresetLayoutInsert>(this, id);
}
void CPresetLayoutMan::OnPresetLayoutRemove(int number) {
    Raise<IPresetLayoutRemoveSink, &IPresetLayoutRemoveSink::OnPresetLayoutRemove>(this, number);
}
void CPresetLayoutMan::OnPresetLayoutCameraKey(uint32_t camera) {
    Raise<IPresetLayoutCameraKeySink, &IPresetLayoutCameraKeySink::OnPresetLayoutCameraKey>(this, camera);
}

// Every camera needs an id and a window of its own inside the layout.
bool CPresetLayoutMan::IsValid(const PresetLayoutInfo& info) {
    // Ids run from 1 to 32, which leaves 0 free to mean "all" in RemovePresetLayout and "none" in
    // the first and next lookups.
    if (info.layoutId < 1 || info.layoutId > kMaxPresetLayouts ||
        !m_moduleConfigMan->IsRTLayoutAllowed(info.layout))
        return false;
    std::set<uint32_t> windows;
    for (const PresetCameraInfo& camera : info.cameras) {
        // As unsigned, an index of -1 becomes 4294967295 and fails the same upper check. A layout
        // value of 4 accepts windows 0 to 3, and a window used twice fails the insert.
        const auto window = static_cast<uint32_t>(camera.windowIndex);
        if (camera.cameraId == 0 || window >= static_cast<uint32_t>(info.layout) ||
            !windows.insert(window).second)
            return false;
    }
    return true;
}

// The first stored record of an id wins, and the first start-up mark.
void CPresetLayoutMan::Load() {
    bool marked = false;
    for (PresetLayoutInfo& info : m_registerMan->GetPresetLayoutList()) {
        // Rejected records are skipped before the mark is looked at, so they can't use up the
        // start-up mark.
        if (!IsValid(info) || m_layouts.count(info.layoutId) != 0)
            continue;
        if (info.check) {
            info.check = !marked;
            marked = true;
        }
        m_layouts.emplace(info.layoutId, std::move(info));
    }
}

// Writes the complete list in ascending id order, so a removed layout disappears from the register
// too.
void CPresetLayoutMan::Store() {
    std::vector<PresetLayoutInfo> list;
    for (const auto& [id, info] : m_layouts)
        list.push_back(info);
    m_registerMan->SetPresetLayoutList(list);
}

// Does not check that the number is stored; it goes to the sinks as it is.
bool CPresetLayoutMan::SelectPresetLayout(int number) {
    OnPresetLayoutEnable(number);
    return true;
}

void CPresetLayoutMan::InsertPresetLayout(const PresetLayoutInfo& info) {
    // A layout with the same id is replaced. The event follows the change, so a sink that reads
    // the layout gets the new record.
    m_layouts[info.layoutId] = info;
    Store();
    OnPresetLayoutInsert(info.layoutId);
}

void CPresetLayoutMan::RemovePresetLayout(int number) {
    // An unknown number erases nothing, yet the list is still written and the event raised.
    if (number == 0)
        m_layouts.clear();
    else
        m_layouts.erase(number);
    Store();
    OnPresetLayoutRemove(number);
}

void CPresetLayoutMan::NotifyCameraKey(uint32_t camera) {
    OnPresetLayoutCameraKey(camera);
}

bool CPresetLayoutMan::HasPresetLayout(int number) {
    return m_layouts.count(number) != 0;
}

// An id not stored gives an empty record.
PresetLayoutInfo& CPresetLayoutMan::GetPresetLayout(PresetLayoutInfo& out, int number) {
    auto it = m_layouts.find(number);
    out = it == m_layouts.end() ? PresetLayoutInfo{} : it->second;
    return out;
}

int CPresetLayoutMan::GetFirstPresetLayout() {
    return m_layouts.empty() ? 0 : m_layouts.begin()->first;
}

// The number itself need not be stored: with ids 2, 5 and 9, both 2 and 3 lead to 5, and 9 gives
// 0, which ends the walk.
int CPresetLayoutMan::GetNextPresetLayout(int number) {
    auto it = m_layouts.upper_bound(number);
    return it == m_layouts.end() ? 0 : it->first;
}

bool CPresetLayoutMan::SetAutoEnable(bool on) {
    // An unchanged value returns false without a write or an event, so false does not mean
    // failure.
    if (on == m_autoEnable)
        return false;
    m_autoEnable = on;
    m_registerMan->SetPresetLayoutEnable(on ? 1 : 0);
    OnPresetLayoutAutoEnable();
    return true;
}

bool CPresetLayoutMan::GetAutoEnable() {
    return m_autoEnable;
}
