/*
 * Keeps named groups of local cameras, each camera in at most one group, both in maps and as XML
 * under "localgroups" in the store's document. The constructor takes that element out of the
 * document, and Load puts it back and fills the maps; before Load there are no groups and none can
 * be added. Each later change updates the maps and the XML, marks the store modified and notifies
 * the sinks. The document owns the elements and the maps only point to them, so both must change
 * together.
 */
#include "app/model/servers/ConfigerGroupMan.h"

#include <tinyxml.h>

#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/core/InitializeMan.h"
#include "base/TextConv.h"

IConfigerGroupMan* GetConfigerGroupMan() {
    auto* store = dynamic_cast<CRegisterMan*>(GetRegisterMan());
    // Null if the store is of another type or its group object lacks this interface; callers have
    // to check.
    return store != nullptr ? dynamic_cast<IConfigerGroupMan*>(store->GetConfigerGroupMan()) : nullptr;
}

namespace {

// Only the plain unsigned decimal form of a value from 1 to 2^32 - 1 names a group or camera.
bool ParseId(const char* text, uint32_t& id) {
    // The first digit rules out null, "", "0", "007", "+5" and leading blanks.
    if (text == nullptr || text[0] < '1' || text[0] > '9')
        return false;
    uint64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is:
        // "4294967296" fails at its tenth digit.
        if (value > UINT32_MAX)
            return false;
    }
    id = static_cast<uint32_t>(value);
    return true;
}

uint32_t IdOf(const TiXmlElement* element) {
    uint32_t id = 0;
    return ParseId(element->Attribute("id"), id) ? id : 0;
}

std::string IdText(uint32_t id) {
    return std::to_string(id);
}

// Keeps the accepted children named `name` (the first of each id) as detached copies in id order,
// and leaves the element empty.
template <class Accept>
std::map<uint32_t, std::unique_ptr<TiXmlElement>> TakeChildren(TiXmlElement* parent, const char* name,
                                                               Accept accept) {
    std::map<uint32_t, std::unique_ptr<TiXmlElement>> kept;
    for (TiXmlElement* child = parent->FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name)) {
        const uint32_t id = IdOf(child);
        // Ids 5, 2, 5 leave 2 and the first 5. The copy is needed because Clear below deletes the
        // originals.
        if (id != 0 && kept.count(id) == 0 && accept(id))
            kept.emplace(id, std::unique_ptr<TiXmlElement>(static_cast<TiXmlElement*>(child->Clone())));
    }
    // Also deletes whatever was not kept: children of other names, bad ids and duplicates.
    parent->Clear();
    return kept;
}

TiXmlElement* Append(TiXmlElement* parent, std::unique_ptr<TiXmlElement> child) {
    // LinkEndChild takes over ownership; the returned pointer is only borrowed.
    return static_cast<TiXmlElement*>(parent->LinkEndChild(child.release()));
}

}  // namespace

IConfigerGroupStore* CConfigerGroupMan::Create(CRegisterMan* owner, TiXmlNode* document) {
    return new CConfigerGroupMan(owner, document);
}

CConfigerGroupMan::CConfigerGroupMan(CRegisterMan* owner, TiXmlNode* document)
    : m_owner(owner), m_document(document) {
    if (m_document == nullptr)
        return;
    // A missing element is created, so Load has one to put back whenever there is a document.
    TiXmlElement* element = m_document->FirstChildElement("localgroups");
    if (element == nullptr)
        element = static_cast<TiXmlElement*>(m_document->LinkEndChild(new TiXmlElement("localgroups")));
    // The store clears its document next: the groups are kept apart until Load.
    m_detached.reset(static_cast<TiXmlElement*>(element->Clone()));
    // RemoveChild deletes the element, so the copy had to be taken before.
    m_document->RemoveChild(element);
}

CConfigerGroupMan::~CConfigerGroupMan() = default;

void CConfigerGroupMan::Load() {
    // Empty without a document and after the first Load, so a second call does nothing.
    if (!m_detached)
        return;
    m_groupsElement = static_cast<TiXmlElement*>(m_document->LinkEndChild(m_detached.release()));
    // Valid groups in id order, each with its valid cameras in id order; a camera listed under
    // several groups stays with the smallest group id.
    auto groups = TakeChildren(m_groupsElement, "localgroup", [](uint32_t) { return true; });
    for (auto& [id, element] : groups) {
        TiXmlElement* group = Append(m_groupsElement, std::move(element));
        const char* name = group->Attribute("name");
        m_groups[id] = {Utf8ToWide(name != nullptr ? name : ""), group};
        // m_cameras already holds the cameras of the smaller group ids: camera 9 listed under
        // groups 2 and 4 stays in 2, and its element under 4 is dropped.
        auto cameras = TakeChildren(group, "localcamera",
                                    [this](uint32_t camera) { return m_cameras.count(camera) == 0; });
        for (auto& [camera, cameraElement] : cameras)
            m_cameras[camera] = {id, Append(group, std::move(cameraElement))};
    }
}

void CConfigerGroupMan::Modified() {
    m_owner->SetModified();
}

// The notifications go out after the maps have changed, so a sink that asks back gets the new
// state.
void CConfigerGroupMan::OnConfigerGroupAppend(int group) {
    Notify<IConfigerGroupAppendSink>(
        zelk::COperator<IConfigerGroupAppendSink, &IConfigerGroupAppendSink::OnConfigerGroupAppend, int>(
            group));
}
void CConfigerGroupMan::OnConfigerGroupRemove(int group) {
    Notify<IConfigerGroupRemoveSink>(
        zelk::COperator<IConfigerGroupRemoveSink, &IConfigerGroupRemoveSink::OnConfigerGroupRemove, int>(
            group));
}
void CConfigerGroupMan::OnConfigerGroupRename(int group) {
    Notify<IConfigerGroupRenameSink>(
        zelk::COperator<IConfigerGroupRenameSink, &IConfigerGroupRenameSink::OnConfigerGroupRename, int>(
            group));
}
void CConfigerGroupMan::OnConfigerGroupCameraReparent(int cameraId) {
    Notify<IConfigerGroupCameraReparentSink>(
        zelk::COperator<IConfigerGroupCameraReparentSink,
                        &IConfigerGroupCameraReparentSink::OnConfigerGroupCameraReparent, int>(cameraId));
}

int CConfigerGroupMan::GetFirstGroupID() {
    return m_groups.empty() ? 0 : static_cast<int>(m_groups.begin()->first);
}

// Ids come in ascending order and 0 ends the walk. A removed group also gives 0, so fetch the next
// id before removing the current one.
int CConfigerGroupMan::GetNextGroupID(int group) {
    auto it = m_groups.find(static_cast<uint32_t>(group));
    if (it == m_groups.end() || ++it == m_groups.end())
        return 0;
    return static_cast<int>(it->first);
}

int CConfigerGroupMan::AppendGroup(const std::wstring& name) {
    if (m_groupsElement == nullptr)
        return 0;
    // Takes the smallest free id: with 1, 2 and 4 in use the new group gets 3. Ids of removed
    // groups are therefore used again.
    uint32_t id = 1;
    while (m_groups.count(id) != 0)
        ++id;
    auto element = std::make_unique<TiXmlElement>("localgroup");
    element->SetAttribute("id", IdText(id));
    element->SetAttribute("name", WideToUtf8(name));
    m_groups[id] = {name, Append(m_groupsElement, std::move(element))};
    Modified();
    OnConfigerGroupAppend(static_cast<int>(id));
    return static_cast<int>(id);
}

// Releases the group's cameras first, reporting each one, and then removes the group itself.
bool CConfigerGroupMan::RemoveGroup(int group) {
    const uint32_t id = static_cast<uint32_t>(group);
    auto found = m_groups.find(id);
    if (found == m_groups.end())
        return false;
    for (auto it = m_cameras.begin(); it != m_cameras.end();) {
        if (it->second.group != id) {
            ++it;
            continue;
        }
        const uint32_t camera = it->first;
        // Erased before the report, so GetCameraGroup already answers 0 for this camera.
        it = m_cameras.erase(it);
        OnConfigerGroupCameraReparent(static_cast<int>(camera));
    }
    // A sink may have changed the groups meanwhile: look the group up again.
    found = m_groups.find(id);
    if (found != m_groups.end()) {
        // Deletes the group's element together with the camera elements still inside it.
        m_groupsElement->RemoveChild(found->second.element);
        m_groups.erase(found);
    }
    Modified();
    OnConfigerGroupRemove(group);
    return true;
}

bool CConfigerGroupMan::RenameGroup(int group, const std::wstring& name) {
    auto it = m_groups.find(static_cast<uint32_t>(group));
    if (it == m_groups.end())
        return false;
    // An unchanged name counts as success but neither marks the store modified nor notifies.
    if (it->second.name == name)
        return true;
    it->second.name = name;
    it->second.element->SetAttribute("name", WideToUtf8(name));
    Modified();
    OnConfigerGroupRename(group);
    return true;
}

std::wstring CConfigerGroupMan::GetGroupName(int group) {
    auto it = m_groups.find(static_cast<uint32_t>(group));
    return it == m_groups.end() ? std::wstring() : it->second.name;
}

int CConfigerGroupMan::GetCameraGroup(int cameraId) {
    auto it = m_cameras.find(static_cast<uint32_t>(cameraId));
    return it == m_cameras.end() ? 0 : static_cast<int>(it->second.group);
}

// Moves a camera into a group, or out of its group when group is 0. The result is the camera's new
// group; 0 means that it was taken out or that nothing was done, as with an unknown group, which
// leaves the camera where it was.
int CConfigerGroupMan::SetCameraGroup(int cameraId, int group) {
    const uint32_t camera = static_cast<uint32_t>(cameraId);
    if (camera == 0)
        return 0;
    auto current = m_cameras.find(camera);
    if (group == 0) {
        if (current == m_cameras.end())
            return 0;
        // The group exists, since RemoveGroup drops the camera entries along with it. The element
        // goes first because the map entry holds the pointer to it.
        m_groups[current->second.group].element->RemoveChild(current->second.element);
        m_cameras.erase(current);
        Modified();
        OnConfigerGroupCameraReparent(cameraId);
        return 0;
    }
    auto target = m_groups.find(static_cast<uint32_t>(group));
    if (target == m_groups.end())
        return 0;
    if (current == m_cameras.end()) {
        auto element = std::make_unique<TiXmlElement>("localcamera");
        element->SetAttribute("id", IdText(camera));
        m_cameras[camera] = {target->first, Append(target->second.element, std::move(element))};
    } else if (current->second.group == target->first) {
        // Already there: no change to save and nothing to report.
        return group;
    } else {
        // The same element moves, with whatever attributes it carries.
        TiXmlElement* old = current->second.element;
        // Cloned before RemoveChild deletes the original.
        std::unique_ptr<TiXmlElement> copy(static_cast<TiXmlElement*>(old->Clone()));
        m_groups[current->second.group].element->RemoveChild(old);
        // The entry must point to the copy from now on, as the old element is gone.
        current->second = {target->first, Append(target->second.element, std::move(copy))};
    }
    Modified();
    OnConfigerGroupCameraReparent(cameraId);
    return group;
}
