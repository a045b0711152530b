/*
 * Builds and tears down the server tree's entry object and keeps siblings sorted. A Resort call
 * finds the item's parent, looks for the sibling it belongs behind and has the tree move it if
 * that is a new place. Cameras and groups have their order written twice, as a comparison and as
 * bytes for the tree's index, and the two must agree. Key 0 stands for no item throughout. The
 * functions at the end create and release the facade and pass switches on to ServerConn.
 */
#include "serverman/ServerManInstImp.h"

#include <new>
#include <string>

#include "base/TextConv.h"
#include "serverconn/NetworkUse.h"
#include "serverman/group/GroupItem.h"

namespace ServerMan {
namespace {

// A null name counts as an empty one and so sorts ahead of any other.
std::string NameBytes(const wchar_t* name) {
    return WideToUtf8(std::wstring(name != nullptr ? name : L""));
}

// -1, 0 or 1 as the UTF-8 bytes of the two names compare.
int CompareNames(const wchar_t* a, const wchar_t* b) {
    // std::string compares chars as unsigned bytes, so "Z" (5A) comes before "a" (61) and both
    // before any non-ASCII letter; no locale or case folding enters.
    int c = NameBytes(a).compare(NameBytes(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The key breaks ties between equal names, so two different items never rank as equal.
bool NameThenKey(const wchar_t* nameA, const wchar_t* nameB, uint32_t a, uint32_t b) {
    int c = CompareNames(nameA, nameB);
    return c != 0 ? c < 0 : a < b;
}

void AppendBigEndian(std::string& bytes, uint32_t value) {
    // Highest byte first, so that byte order equals number order: 255 gives 00 00 00 FF and 258
    // gives 00 00 01 02, which sorts after it.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Bytes that compare as NameThenKey does: the name's UTF-8 (never holding a 0 byte), a 0 byte so
// that a proper prefix comes first, then the key.
std::string SortKey(const wchar_t* name, uint32_t key) {
    std::string bytes = NameBytes(name);
    bytes.push_back('\0');
    AppendBigEndian(bytes, key);
    return bytes;
}

// The re-sorting walk: from `first`, skipping `key`, to the first sibling before which `key`
// sorts; answers whether it stopped there, with `pred` the last sibling passed. Where the tree
// knows the other siblings stand in order, its index gives the same sibling without the walk.
template <typename Before, typename Next, typename Prev>
bool FindPlace(CServerManTree& tree, CServerManTree::Kind kind, uint32_t key, uint32_t first, Before before,
               Next next, Prev prev, uint32_t& pred) {
    uint32_t stop = 0;
    // When the tree cannot answer, the walk below does. An answer with stop 0 means no sibling
    // sorts after key, like a walk that runs to the end.
    if (tree.NextInOrder(kind, key, stop)) {
        if (stop == 0)
            return false;
        pred = prev(stop);
        // The walk skips key, so key must not be its own predecessor here either. With siblings 5,
        // 7, 9, key 7 and stop 9, prev(9) is 7 and prev(7) gives 5.
        if (pred == key)
            pred = prev(key);
        return true;
    }
    pred = 0;
    for (uint32_t sib = first; sib != 0; sib = next(sib)) {
        if (sib == key)
            continue;
        // If the very first sibling stops the walk, pred is still 0, which means the front of the
        // list.
        if (before(key, sib))
            return true;
        pred = sib;
    }
    return false;
}

}  // namespace

// Each manager gets this facade while those created after it are still null, so a manager's
// constructor must not report events to a later manager.
CServerManInst::CServerManInst(std::unique_ptr<IServerManInstKey> keys) : m_keys(std::move(keys)) {
    ServerConn::NetworkThreadAddRef();
    m_tree = std::make_unique<CServerManTree>();
    m_server = std::make_unique<CServerManage>(this);
    m_group = std::make_unique<CGroupManage>(this);
    m_camera = std::make_unique<CCameraManage>(this);
    m_media = std::make_unique<CMediaManage>(this);
    m_online = std::make_unique<COnlineCmdManage>(this);
    m_intra = std::make_unique<CIntraCmdManage>(this);
    m_alarm = std::make_unique<CAlarmManage>(this);
}

CServerManInst::~CServerManInst() {
    // Every removal event still reaches the managers and their sinks before they go.
    m_server->Logout(0);
    // The resets run in reverse order of creation and before NetworkThreadRelease; left to the
    // member destructors, the managers would go after the network reference had been given up.
    m_alarm.reset();
    m_intra.reset();
    m_online.reset();
    m_media.reset();
    m_camera.reset();
    m_group.reset();
    m_server.reset();
    m_tree.reset();
    m_keys.reset();
    ServerConn::NetworkThreadRelease();
}

IServerItem* CServerManInst::GetServerItem(uint32_t key) {
    return m_server->GetServerItem(key);
}
const IServerItem* CServerManInst::GetServerItem(uint32_t key) const {
    return m_server->GetServerItem(key);
}
IGroupItem* CServerManInst::GetGroupItem(uint32_t key) {
    return m_group->GetGroupItem(key);
}
const IGroupItem* CServerManInst::GetGroupItem(uint32_t key) const {
    return m_group->GetGroupItem(key);
}
ICameraItem* CServerManInst::GetCameraItem(uint32_t key) {
    return m_camera->GetCameraItem(key);
}
const ICameraItem* CServerManInst::GetCameraItem(uint32_t key) const {
    return m_camera->GetCameraItem(key);
}

bool CServerManInst::CameraBefore(uint32_t a, uint32_t b) {
    return NameThenKey(m_camera->GetCameraName(a), m_camera->GetCameraName(b), a, b);
}

// Ranks only the type of a. With a of type 1 and flags 0, and b of type 3 and flags 5, each is
// before the other; no byte string can express that, so GroupOrder returns none for such types.
bool CServerManInst::GroupBefore(uint32_t a, uint32_t b) {
    int32_t typeA = m_group->GetGroupType(a);
    int32_t typeB = m_group->GetGroupType(b);
    if (typeA == 3 && typeB != 3)
        return true;
    if (typeA == 2) {
        if (typeB == 3)
            return false;
        if (typeB != 2)
            return true;
    }
    // Compared unsigned to match the big-endian bytes in GroupOrder.
    uint32_t flagsA = static_cast<uint32_t>(m_group->GetGroupFlags(a));
    uint32_t flagsB = static_cast<uint32_t>(m_group->GetGroupFlags(b));
    if (flagsA != flagsB)
        return flagsA < flagsB;
    return NameThenKey(m_group->GetGroupName(a), m_group->GetGroupName(b), a, b);
}

// Two servers without a parent go by key whatever their names; two with one go by name, then key.
// In a mixed pair the one with a parent comes first.
bool CServerManInst::ServerBefore(uint32_t a, uint32_t b) {
    bool parentA = m_server->GetParentServerFromServer(a) != 0;
    bool parentB = m_server->GetParentServerFromServer(b) != 0;
    if (!parentA && !parentB)
        return a < b;
    if (parentA && parentB)
        return NameThenKey(m_server->GetServerName(a), m_server->GetServerName(b), a, b);
    return parentA;
}

std::string CServerManInst::CameraOrder(uint32_t key) {
    return SortKey(m_camera->GetCameraName(key), key);
}

std::string CServerManInst::GroupOrder(uint32_t key) {
    // Only types 3 and 2 rank among themselves; other types compare unevenly and are walked.
    const int32_t type = m_group->GetGroupType(key);
    if (type != 3 && type != 2)
        return {};
    // Rank and flags have a fixed width and need no separator. Type 2, flags 1, name "A", key 7
    // gives 01, 00 00 00 01, 41, 00, 00 00 00 07.
    std::string order(1, type == 3 ? '\0' : '\1');
    AppendBigEndian(order, static_cast<uint32_t>(m_group->GetGroupFlags(key)));
    return order + SortKey(m_group->GetGroupName(key), key);
}

bool CServerManInst::ResortCamera(uint32_t key) {
    uint32_t group = m_tree->GetParentGroupFromCamera(key);
    uint32_t server = 0;
    uint32_t first = 0;
    if (group != 0) {
        first = m_tree->GetFirstChildCameraFromGroup(group);
    } else {
        server = m_tree->GetParentServerFromCamera(key);
        first = m_tree->GetFirstChildCameraFromServer(server);
    }
    // Must come before FindPlace: NextInOrder is given just the key, so the tree has to hold the
    // bytes of the current name by then.
    m_tree->SetOrder(CServerManTree::Kind::Camera, key, CameraOrder(key));
    uint32_t pred = 0;
    const bool stopped = FindPlace(
        *m_tree, CServerManTree::Kind::Camera, key, first,
        [this](uint32_t a, uint32_t b) { return CameraBefore(a, b); },
        [this](uint32_t k) { return m_tree->GetNextSibCamera(k); },
        [this](uint32_t k) { return m_tree->GetPrevSibCamera(k); }, pred);
    // False, with the tree unchanged, when no sibling sorts after the camera or when it already
    // stands right behind pred.
    if (!stopped || pred == m_tree->GetPrevSibCamera(key))
        return false;
    if (group != 0)
        m_tree->MoveCamera(key, group, pred);
    else
        m_tree->MoveCameraToServer(key, server, pred);
    return true;
}

bool CServerManInst::ResortGroup(uint32_t key) {
    uint32_t parent = m_tree->GetParentGroupFromGroup(key);
    uint32_t server = 0;
    uint32_t first = 0;
    if (parent != 0) {
        first = m_tree->GetFirstChildGroupFromGroup(parent);
    } else {
        server = m_tree->GetParentServerFromGroup(key);
        first = m_tree->GetFirstChildGroupFromServer(server);
    }
    // These bytes hold type and flags too, so a change of either calls for a resort just as a
    // rename does.
    m_tree->SetOrder(CServerManTree::Kind::Group, key, GroupOrder(key));
    uint32_t pred = 0;
    const bool stopped = FindPlace(
        *m_tree, CServerManTree::Kind::Group, key, first,
        [this](uint32_t a, uint32_t b) { return GroupBefore(a, b); },
        [this](uint32_t k) { return m_tree->GetNextSibGroup(k); },
        [this](uint32_t k) { return m_tree->GetPrevSibGroup(k); }, pred);
    if (!stopped || pred == m_tree->GetPrevSibGroup(key))
        return false;
    if (parent != 0)
        m_tree->MoveGroup(key, parent, pred);
    else
        m_tree->MoveGroupToServer(key, server, pred);
    return true;
}

bool CServerManInst::ResortServer(uint32_t key) {
    if (!m_tree->HasServer(key))
        return false;
    uint32_t parent = m_tree->GetParentServerFromServer(key);
    uint32_t pred = 0;
    bool stopped = false;
    // Servers have no order bytes here and are walked. For parentless siblings 2, 9, 5 and key 5,
    // 2 is passed, 9 stops the walk, and 5 moves behind 2.
    for (uint32_t sib = m_tree->GetFirstChildServerFromServer(parent); sib != 0;
         sib = m_tree->GetNextSibServer(sib)) {
        if (sib == key)
            continue;
        if (ServerBefore(key, sib)) {
            stopped = true;
            break;
        }
        pred = sib;
    }
    if (!stopped || pred == m_tree->GetPrevSibServer(key))
        return false;
    m_tree->MoveServer(key, parent, pred);
    return true;
}

IServerManInst* CreateServerManInst() {
    return new (std::nothrow) CServerManInst(std::make_unique<CServerManInstKeyForKey>());
}

IServerManInst* CreateServerManInstForKey() {
    return CreateServerManInst();
}

IServerManInst* CreateServerManInstForID() {
    return new (std::nothrow) CServerManInst(std::make_unique<CServerManInstKeyForID>());
}

bool ReleaseServerManInst(IServerManInst* inst) {
    // The cast gives null for a null pointer or another class, but it reads the object, so a
    // facade already released must not be passed in again.
    auto* facade = dynamic_cast<CServerManInst*>(inst);
    if (facade == nullptr)
        return false;
    delete facade;
    return true;
}

bool SetPrintOutput(uint32_t mask) {
    return ServerConn::SetPrintOutput(mask);
}
uint32_t GetPrintOutput() {
    return 0;
}
bool SetPrintType(uint32_t mask) {
    return ServerConn::SetPrintType(mask);
}
uint32_t GetPrintType() {
    return 0;
}
bool SetPrintContent(uint32_t mask) {
    return ServerConn::SetPrintContent(mask);
}
uint32_t GetPrintContent() {
    return 0;
}
bool SetConnectPolicy(uint32_t flags) {
    return ServerConn::SetConnectPolicy(flags);
}
uint32_t GetConnectPolicy() {
    return ServerConn::GetConnectPolicy();
}
bool SetNetworkHint(uint32_t hints) {
    return ServerConn::SetNetworkHint(hints);
}
uint32_t GetNetworkHint() {
    return 0;
}

}  // namespace ServerMan
