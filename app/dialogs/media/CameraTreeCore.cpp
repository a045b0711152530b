/*
 * Keeps a tree control in step with the server, group and camera managers and carries out the
 * commands chosen on its items. Four maps lead from a model key to its entry with item, tip and
 * flag, while the item holds the key as its data and shows its kind by its image. Manager events
 * arrive through sinks and add, remove or update entries; the rules object supplies what differs
 * from tree to tree. Init must run before local groups can appear. Groups come with their first
 * camera and go with their last.
 */
#include "app/dialogs/media/CameraTreeCore.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "app/core/CameraLists.h"
#include "app/core/DisplayNames.h"
#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IGroupKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/servers/IServerSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/tooltip.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"
#include "serverman/server/ServerItem.h"

namespace {

// Model walks are bounded so that a broken model cannot hang the window.
constexpr int kWalkLimit = 100000;
// The trees' tips: up to 800 pixels wide, black on RGB(255, 25, 25).
constexpr int kTipWidth = 800;
// A COLORREF keeps red in its lowest byte: 0x1919FF is blue 0x19, green 0x19 and red 0xFF.
constexpr COLORREF kTipBackground = 0x1919FF;

// Follows a chain of model keys until key 0 or the step limit. Each call counts its own steps, so
// nested walks are each bounded but do not share one limit.
template <class Next, class Visit>
void Walk(uint32_t first, Next next, Visit visit) {
    int steps = 0;
    for (uint32_t key = first; key != 0 && steps < kWalkLimit; ++steps) {
        const uint32_t following = next(key);  // the visit may remove the key from the model
        visit(key);
        key = following;
    }
}

uint32_t NextServer(uint32_t s) {
    return GetServerKernelMan()->GetNextSibServer(s);
}
uint32_t NextGroup(uint32_t g) {
    return GetGroupKernelMan()->GetNextSibGroup(g);
}
uint32_t NextCamera(uint32_t c) {
    return GetCameraKernelMan()->GetNextSibCamera(c);
}
uint32_t NextLocalGroup(uint32_t g) {
    return GetCameraKernelListMan()->GetNextLocalGroup(g);
}
uint32_t NextLocalCamera(uint32_t c) {
    return GetCameraKernelListMan()->GetNextLocalGroupCamera(c);
}

// Server 0 stands for the top of the model: its children are the servers without a parent.
template <class Visit>
void ForChildServers(uint32_t server, Visit visit) {
    Walk(GetServerKernelMan()->GetFirstChildServerFromServer(server), NextServer, visit);
}
template <class Visit>
void ForServerGroups(uint32_t server, Visit visit) {
    Walk(GetServerKernelMan()->GetFirstChildGroupFromServer(server), NextGroup, visit);
}
template <class Visit>
void ForServerCameras(uint32_t server, Visit visit) {
    Walk(GetServerKernelMan()->GetFirstChildCameraFromServer(server), NextCamera, visit);
}
template <class Visit>
void ForChildGroups(uint32_t group, Visit visit) {
    Walk(GetGroupKernelMan()->GetFirstChildGroupFromGroup(group), NextGroup, visit);
}
template <class Visit>
void ForGroupCameras(uint32_t group, Visit visit) {
    Walk(GetGroupKernelMan()->GetFirstChildCameraFromGroup(group), NextCamera, visit);
}
template <class Visit>
void ForLocalGroups(Visit visit) {
    Walk(GetCameraKernelListMan()->GetFirstLocalGroup(), NextLocalGroup, visit);
}
// Group 0 gives the local cameras that belong to no local group.
template <class Visit>
void ForLocalCameras(uint32_t group, Visit visit) {
    Walk(GetCameraKernelListMan()->GetFirstLocalGroupCamera(group), NextLocalCamera, visit);
}

// Null means that the key is unknown or that its entry has no item, as for a local server. Callers
// that must tell these apart look into the map.
HTREEITEM ItemOf(const std::map<uint32_t, TreeItemEntry>& map, uint32_t key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.item;
}

bool IsShownInWindow(uint32_t camera) {
    // A negative index means that no window holds the camera.
    return GetVideoCameraMan()->GetIndex(camera) >= 0;
}

// What the camera's window shows is its picture, not a state text: the camera is reachable (live
// wants it online, playback also takes it offline) and its media streams.
bool IsStreaming(uint32_t camera, int playMode) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    const uint32_t state = cameras->GetCameraState(camera);
    const uint32_t media = cameras->GetMediaState(camera);
    // In play mode 1 only state 1 counts, in the other modes state 3 does too. The media state
    // must be 1 or from 4 to 6: state 3 with media 5 is streaming in mode 2 but not in mode 1.
    return (state == 1 || (state == 3 && playMode != 1)) && (media == 1 || (media >= 4 && media <= 6));
}

std::wstring LocalGroupName(uint32_t group) {
    return GetCameraKernelListMan()->GetLocalGroupName(group);
}

// Labels keep the language of their first use; values are looked up at every build.
const std::wstring& Label(const wchar_t* key) {
    // The references handed out stay valid as the cache grows, because a std::map does not move
    // its elements.
    static std::map<std::wstring, std::wstring> labels;
    const auto it = labels.find(key);
    if (it != labels.end()) {
        return it->second;
    }
    return labels.emplace(key, GetLangText(key)).first->second;
}

}  // namespace

// An empty value leaves the tip as it was, so optional facts need no test at the caller. The line
// break goes in only when there is already text before it.
std::wstring AppendTipLine(std::wstring tip, const wchar_t* labelKey, const std::wstring& value) {
    if (value.empty()) {
        return tip;
    }
    if (!tip.empty()) {
        tip += L"\r\n";
    }
    return tip + Label(labelKey) + L": " + value;
}

// Unlike AppendTipLine this keeps the line even when the value is empty, so a tip has its name
// line in every case.
std::wstring FirstTipLine(const wchar_t* labelKey, const std::wstring& value) {
    return Label(labelKey) + L": " + value;
}

// Server type 2 is split further by its MS server type. Any combination not listed gives an empty
// text, and AppendTipLine then leaves the line out of the server's tip.
std::wstring GetServerConnTypeText(uint32_t server) {
    IServerKernelMan* servers = GetServerKernelMan();
    switch (servers->GetServerType(server)) {
        case 4:
            return GetServerTypeText(4);
        case 2:
            switch (servers->GetMSServerType(server)) {
                case 2:
                    return GetLangText(L"IDS_RTCONNTYPE_DIRECT");
                case 3:
                    return GetLangText(L"IDS_RTCONNTYPE_WINNVR");
                case 4:
                    return GetLangText(L"IDS_RTCONNTYPE_LINUXNVR");
                default:
                    return {};
            }
        default:
            return {};
    }
}

// Returns the tip's text and, as a side effect, sets the entry's flag anew: 1 when at least one
// disk is at 80 or below, otherwise 0. The flag is reset first, so it does not survive when the
// device record disappears.
std::wstring BuildServerTip(uint32_t server, TreeItemEntry& entry) {
    entry.flag = 0;
    std::wstring tip = FirstTipLine(L"IDS_SERVERNAME", GetServerShowName(server));
    tip = AppendTipLine(tip, L"IDS_SERVERTYPE", GetServerConnTypeText(server));
    const ServerMan::ServerDeviceInfo* info = GetServerKernelMan()->GetMSDeviceInfo(server);
    // Disk lines only from a record of kind 1 with the fields 2 and 1 that lists disks.
    if (!info || info->version != 1 || info->main != 2 || info->sub != 1 || info->entries.empty()) {
        return tip;
    }
    bool allGood = true;
    for (const auto& disk : info->entries) {
        // Disks above 80 get no line of their own. With disks at 90, 60 and 30 the tip names only
        // the last two, 60 as normal and 30 as bad, and the flag becomes 1.
        if (disk.second > 80) {
            continue;
        }
        allGood = false;
        entry.flag = 1;
        tip += L"\r\n" + FormatLangTextNum1(L"IDS_DISKMGR_DISK", disk.first) + L": " +
               GetLangText(disk.second <= 40 ? L"IDS_DISKMGR_HEALTH_BAD" : L"IDS_DISKMGR_HEALTH_NORMAL");
    }
    // The single line for good health appears only if not one disk was named above.
    if (allGood) {
        tip += L"\r\n" + GetLangText(L"IDS_DISKMGR_HEALTH") + L": " + GetLangText(L"IDS_DISKMGR_HEALTH_GOOD");
    }
    return tip;
}

namespace {

// The one list of managers and sinks, used for both registering and unregistering so that the two
// cannot drift apart. Each cast picks the sink base that the manager expects, since the object has
// many of them. A new event needs its line here or it will not arrive.
template <class Register>
void ForEachCoreSink(CCameraTreeCore* self, Register reg) {
    IServerKernelMan* servers = GetServerKernelMan();
    reg(servers, static_cast<IServerLoginSink*>(self));
    reg(servers, static_cast<IServerLogoutSink*>(self));
    reg(servers, static_cast<IServerSubLoginSink*>(self));
    reg(servers, static_cast<IServerSubLogoutSink*>(self));
    reg(servers, static_cast<IServerSubMoveSink*>(self));
    reg(servers, static_cast<IServerStateChangeSink*>(self));
    reg(servers, static_cast<IServerRenameSink*>(self));
    reg(servers, static_cast<IServerMSDeviceInfoSink*>(self));
    reg(servers, static_cast<IServerMSServerTypeSink*>(self));
    reg(GetGroupKernelMan(), static_cast<IGroupMoveSink*>(self));
    reg(GetGroupKernelMan(), static_cast<IGroupRenameSink*>(self));
    ICameraKernelMan* cameras = GetCameraKernelMan();
    reg(cameras, static_cast<ICameraAppendSink*>(self));
    reg(cameras, static_cast<ICameraPreRemoveSink*>(self));
    reg(cameras, static_cast<ICameraMoveSink*>(self));
    reg(cameras, static_cast<ICameraRenameSink*>(self));
    reg(cameras, static_cast<ICameraStateChangeSink*>(self));
    reg(cameras, static_cast<ICameraMediaStateChangeSink*>(self));
    ICameraExInfoMan* info = GetCameraExInfoMan();
    reg(info, static_cast<ICameraPBNASExInfoSink*>(self));
    reg(info, static_cast<ICameraPriExpiredSink*>(self));
    reg(info, static_cast<ICameraPriForbiddenSink*>(self));
    reg(GetActiveCameraMan(), static_cast<IActiveCameraSink*>(self));
    reg(GetVideoCameraMan(), static_cast<IVideoAppendCameraSink*>(self));
    reg(GetVideoCameraMan(), static_cast<IVideoRemoveCameraSink*>(self));
    IPBDownMan* downloads = GetPBDownMan();
    reg(downloads, static_cast<IPBDownAppendCameraSink*>(self));
    reg(downloads, static_cast<IPBDownRemoveCameraSink*>(self));
    reg(downloads, static_cast<IPBDownFinishCameraSink*>(self));
    reg(downloads, static_cast<IPBDownPercentSink*>(self));
    reg(downloads, static_cast<IPBDownStateSink*>(self));
    ICameraKernelListMan* list = GetCameraKernelListMan();
    reg(list, static_cast<ILocalGroupAppendSink*>(self));
    reg(list, static_cast<ILocalGroupRemoveSink*>(self));
    reg(list, static_cast<ILocalGroupRenameSink*>(self));
    reg(list, static_cast<ILocalCameraReparentSink*>(self));
}

}  // namespace

CCameraTreeCore::CCameraTreeCore(CTreeCtrl* tree, const CameraTreeRules& rules)
    : m_tree(tree), m_rules(rules) {
    // Events may come in as soon as this has run, even before Init. Local groups reported in that
    // time are ignored for want of their root, and Init fetches them from the list.
    ForEachCoreSink(this, [](auto* manager, auto* sink) { zelk::RegisterSink(manager, sink); });
}

CCameraTreeCore::~CCameraTreeCore() {
    // The managers were given pointers to this object, so they must let go of them before it is
    // destroyed.
    ForEachCoreSink(this, [](auto* manager, auto* sink) { zelk::UnregisterSink(manager, sink); });
}

// Adds the image list, the local root and the local groups. Servers and cameras are not fetched
// here; they come in through the events or an AddServerTree call.
void CCameraTreeCore::Init() {
    m_tree->SetImageList(CImageList::FromHandle(GetTelvaneMan()->GetImageList()), TVSIL_NORMAL);
    // The root has to exist first, as AddLocalGroup does nothing without it.
    CreateLocalRoot();
    ForLocalGroups([this](uint32_t g) { AddLocalGroup(g); });
}

// Each call turns the blink phase over, so an alarmed server alternates between its state image
// and its alarm image.
void CCameraTreeCore::BlinkServerImages() {
    m_serverBlink = !m_serverBlink;
    // The keys are copied so that no map iterator is held while the images are updated, which
    // calls out to the rules and the tree control.
    std::vector<uint32_t> keys;
    for (const auto& [server, entry] : m_servers) {
        keys.push_back(server);
    }
    for (const uint32_t server : keys) {
        UpdateServerImage(server);
    }
}

// The tree is in charge of the video windows only while the program is in the play mode given by
// its rules.
bool CCameraTreeCore::IsTreeMode() const {
    return GetPlayModeMan()->GetPlayMode() == m_rules.playMode;
}

// Gives -1 for a null item or a failed query, a value that none of the kind tests below accepts.
int CCameraTreeCore::GetItemImage(HTREEITEM item) const {
    int image = -1;
    int selected = -1;
    if (!item || !m_tree->GetItemImage(item, image, selected)) {
        return -1;
    }
    return image;
}

// Setting an image that is already there is skipped, since each setting makes the control redraw
// the row and the blinking comes here again and again.
void CCameraTreeCore::SetImageOnChange(HTREEITEM item, int image) {
    if (item && GetItemImage(item) != image) {
        m_tree->SetItemImage(item, image, image);
    }
}

// An item's kind is read from its image. A new server image must be added to this switch, or the
// selection, the tips and the commands stop recognising the servers that show it. The same holds
// for the camera images in IsCameraItem.
bool CCameraTreeCore::IsServerItem(HTREEITEM item) const {
    switch (GetItemImage(item)) {
        case kImageServerOn:
        case kImageServerConnecting:
        case kImageServerOff:
        case kImageServerDisk:
        case kImageServerLinestate:
        case kImageServerHardware:
            return true;
        default:
            return false;
    }
}

// A group carries the expander image until UpdateGroupImage has run, so a group that is just being
// inserted does not count as one yet.
bool CCameraTreeCore::IsGroupItem(HTREEITEM item) const {
    return GetItemImage(item) == kImageGroup;
}

bool CCameraTreeCore::IsCameraItem(HTREEITEM item) const {
    switch (GetItemImage(item)) {
        case kImageCamera:
        case kImageCameraShown:
        case kImageCameraBlocked:
        case kImageCameraDownloading:
        case kImageCameraDownWaiting:
        case kImageCameraAlarm:
        case kImageCameraLinestate:
        case kImageCameraAnalysis:
        case kImageCameraNVR:
        case kImageCameraNVRShown:
            return true;
        default:
            return false;
    }
}

bool CCameraTreeCore::IsLocalGroupItem(HTREEITEM item) const {
    return GetItemImage(item) == kImageLocalGroup;
}

// The four selection getters give 0 unless the selected item is of their kind, so at most one of
// them is non-zero. With the local root selected all four give 0.
uint32_t CCameraTreeCore::GetSelectedServer() const {
    const HTREEITEM item = m_tree->GetSelectedItem();
    return IsServerItem(item) ? uint32_t(m_tree->GetItemData(item)) : 0;
}
uint32_t CCameraTreeCore::GetSelectedGroup() const {
    const HTREEITEM item = m_tree->GetSelectedItem();
    return IsGroupItem(item) ? uint32_t(m_tree->GetItemData(item)) : 0;
}
uint32_t CCameraTreeCore::GetSelectedCamera() const {
    const HTREEITEM item = m_tree->GetSelectedItem();
    return IsCameraItem(item) ? uint32_t(m_tree->GetItemData(item)) : 0;
}
uint32_t CCameraTreeCore::GetSelectedLocalGroup() const {
    const HTREEITEM item = m_tree->GetSelectedItem();
    return IsLocalGroupItem(item) ? uint32_t(m_tree->GetItemData(item)) : 0;
}

HTREEITEM CCameraTreeCore::FindServerItem(uint32_t server) const {
    return ItemOf(m_servers, server);
}
HTREEITEM CCameraTreeCore::FindGroupItem(uint32_t group) const {
    return ItemOf(m_groups, group);
}
HTREEITEM CCameraTreeCore::FindCameraItem(uint32_t camera) const {
    return ItemOf(m_cameras, camera);
}
HTREEITEM CCameraTreeCore::FindLocalGroupItem(uint32_t group) const {
    return ItemOf(m_localGroups, group);
}

// The image decides which map the item's key belongs to, since keys of different kinds may be
// equal. The pointer leads into the map entry and is good only until that entry is removed or its
// tip rebuilt.
const std::wstring* CCameraTreeCore::GetItemTip(HTREEITEM item) const {
    const std::map<uint32_t, TreeItemEntry>* map = nullptr;
    if (IsCameraItem(item)) {
        map = &m_cameras;
    } else if (IsGroupItem(item)) {
        map = &m_groups;
    } else if (IsServerItem(item)) {
        map = &m_servers;
    } else if (IsLocalGroupItem(item)) {
        map = &m_localGroups;
    } else {
        return nullptr;
    }
    const auto it = map->find(uint32_t(m_tree->GetItemData(item)));
    return it == map->end() ? nullptr : &it->second.tip;
}

// Answers the control's own request with nothing; the tips come from OnTreeToolHitTest instead.
BOOL CCameraTreeCore::OnTreeNeedToolTipText(int, int, UINT, NMHDR*, LRESULT* result) {
    if (result) {
        *result = 0;
    }
    return FALSE;
}

// Fills in the tool for the item under the point and returns its handle as the hit value, or -1
// when there is no item or no tip. The handle as id makes each row a tool of its own, so the tip
// changes when the mouse moves to the next row.
INT_PTR CCameraTreeCore::OnTreeToolHitTest(CPoint point, TOOLINFOW* info) {
    UINT flags = 0;
    const HTREEITEM item = m_tree->HitTest(point, &flags);
    if (!item || !(flags & TVHT_ONITEM)) {
        return -1;
    }
    const std::wstring* tip = GetItemTip(item);
    if (!tip) {
        return -1;
    }
    // Wide red tips that show ampersands as they are.
    if (CToolTipCtrl* framework = zui::GetFrameworkToolTip(); framework && framework->GetSafeHwnd()) {
        // The tooltip window belongs to the framework and is not this tree's alone, so its look is
        // set again at every hit.
        framework->ModifyStyle(0, TTS_NOPREFIX, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        framework->SetMaxTipWidth(kTipWidth);
        framework->SetTipBkColor(kTipBackground);
        framework->SetTipTextColor(0);
    }
    RECT rect{};
    m_tree->GetItemRect(item, &rect, FALSE);
    // The tool's rectangle reaches far beyond the row, 1024 by 768 from its corner; which tip
    // applies is decided by the hit test and not by this rectangle.
    rect.right = rect.left + 1024;
    rect.bottom = rect.top + 768;
    info->hwnd = m_tree->GetSafeHwnd();
    info->uId = reinterpret_cast<UINT_PTR>(item);
    info->uFlags = TTF_TRANSPARENT;
    info->rect = rect;
    // The window layer frees the text it is handed, so it gets a copy of its own.
    const size_t bytes = (tip->size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(malloc(bytes));
    if (!copy) {
        return -1;
    }
    // The count includes the closing zero, for which the size above also left room.
    wmemcpy(copy, tip->c_str(), tip->size() + 1);
    info->lpszText = copy;
    return reinterpret_cast<INT_PTR>(item);
}

// Inserts a blank item that carries its key. Text, final image and tip are filled in by the
// caller's update methods, which look the item up by key and so need the map entry first.
HTREEITEM CCameraTreeCore::Insert(HTREEITEM parent, HTREEITEM after, int image, uint32_t key) {
    HTREEITEM item = m_tree->InsertItem(L"", image, image, parent, after);
    if (item) {
        m_tree->SetItemData(item, key);
    }
    return item;
}

// A tree control does not expand an item without children. A placeholder child is therefore
// inserted, the item expanded and the child deleted again, so that children added later show
// unfolded.
void CCameraTreeCore::LeaveExpanded(HTREEITEM item) {
    const HTREEITEM child = m_tree->InsertItem(L"", kImageExpander, kImageExpander, item, TVI_LAST);
    m_tree->Expand(item, TVE_EXPAND);
    m_tree->DeleteItem(child);
}

void CCameraTreeCore::DeleteItemAndBelow(HTREEITEM item) {
    // Entries whose items go with this one are forgotten too, so the maps keep mirroring the tree.
    std::vector<HTREEITEM> gone;
    // A stack replaces recursion, so the depth of the tree does not matter. The handles are
    // gathered while the items still exist, because the control cannot be asked about them after
    // the deletion.
    std::vector<HTREEITEM> stack{item};
    while (!stack.empty()) {
        const HTREEITEM current = stack.back();
        stack.pop_back();
        gone.push_back(current);
        for (HTREEITEM child = m_tree->GetChildItem(current); child;
             child = m_tree->GetNextSiblingItem(child)) {
            stack.push_back(child);
        }
    }
    for (auto* map : {&m_servers, &m_groups, &m_cameras, &m_localGroups}) {
        for (auto it = map->begin(); it != map->end();) {
            bool below = false;
            for (const HTREEITEM g : gone) {
                // The null test protects the local servers' entries, which have no item and must
                // not be dropped here.
                below = below || (it->second.item == g && g != nullptr);
            }
            it = below ? map->erase(it) : std::next(it);
        }
    }
    // Deleting an item takes everything below it out of the control as well, so one call is
    // enough.
    m_tree->DeleteItem(item);
}

// RemoveGroup calls back here with its own parent, so a chain of groups that became empty is
// cleared upwards. It ends at the first group that still has a child or at a server item. Local
// groups have another image and stay even when empty.
void CCameraTreeCore::PruneEmptyGroup(HTREEITEM parent) {
    if (parent && IsGroupItem(parent) && !m_tree->GetChildItem(parent)) {
        RemoveGroup(uint32_t(m_tree->GetItemData(parent)));
    }
}

// --- servers ---

void CCameraTreeCore::CreateLocalRoot() {
    if (m_localRoot) {
        return;
    }
    // The root has key 0 and is not in any map; m_localRoot is the only way to it.
    m_localRoot = Insert(TVI_ROOT, TVI_FIRST, kImageLocalRoot, 0);
    m_tree->SetItemText(m_localRoot, GetLangText(L"IDS_LOCALSERVER_PARENT").c_str());
    LeaveExpanded(m_localRoot);
}

void CCameraTreeCore::AddServer(uint32_t server) {
    if (m_servers.count(server)) {
        return;
    }
    // A local server gets an entry without an item: its cameras are listed under the local root,
    // yet the commands that test for the server in the map still accept it.
    if (IsLocalServer(server)) {
        m_servers[server] = TreeItemEntry{};
        return;
    }
    IServerKernelMan* servers = GetServerKernelMan();
    const uint32_t parentServer = servers->GetParentServerFromServer(server);
    HTREEITEM parent = TVI_ROOT;
    if (parentServer) {
        parent = FindServerItem(parentServer);
        if (!parent) {
            return;  // a child server follows its parent's item
        }
    }
    HTREEITEM after = nullptr;
    // Places the item behind its predecessor among the remote servers. The first top-level server
    // goes directly below the local root, the first child server to the top of its parent.
    if (const uint32_t previous = GetPrevRemoteServer(server)) {
        after = FindServerItem(previous);
        if (!after) {
            after = TVI_LAST;  // its predecessor is not in the tree yet
        }
    } else {
        after = (!parentServer && m_localRoot) ? m_localRoot : TVI_FIRST;
    }
    const HTREEITEM item = Insert(parent, after, kImageServerOn, server);
    if (!item) {
        return;
    }
    // The entry must be stored before the updates, since each of them finds the item through the
    // map.
    m_servers[server] = TreeItemEntry{item, {}, 0};
    UpdateServerText(server);
    UpdateServerImage(server);
    UpdateServerTip(server);
    // The first server to arrive is selected when nothing else is; later ones leave the selection
    // alone.
    if (!m_tree->GetSelectedItem()) {
        m_tree->SelectItem(item);
    }
    LeaveExpanded(item);
}

// Takes out the server with all that hangs below it, entries included. For a local server only the
// entry goes, because there is no item, and its cameras stay until they are removed by their own
// events.
void CCameraTreeCore::RemoveServer(uint32_t server) {
    const auto it = m_servers.find(server);
    if (it == m_servers.end()) {
        return;
    }
    const HTREEITEM item = it->second.item;
    m_servers.erase(it);
    if (item) {
        DeleteItemAndBelow(item);
    }
}

// The server comes before its contents because they need its item as their parent. Child servers,
// then groups, then cameras matches the order in which the items stand below a server.
void CCameraTreeCore::AddServerTree(uint32_t server) {
    AddServer(server);
    ForChildServers(server, [this](uint32_t s) { AddServerTree(s); });
    ForServerGroups(server, [this](uint32_t g) { AddGroupTree(g); });
    ForServerCameras(server, [this](uint32_t c) { AddCamera(c); });
}

// Works from the leaves up. A removed camera may already take its groups along through
// PruneEmptyGroup, and the later removals accept keys that are gone.
void CCameraTreeCore::RemoveServerTree(uint32_t server) {
    ForServerCameras(server, [this](uint32_t c) { RemoveCamera(c); });
    ForServerGroups(server, [this](uint32_t g) { RemoveGroupTree(g); });
    ForChildServers(server, [this](uint32_t s) { RemoveServerTree(s); });
    RemoveServer(server);
}

void CCameraTreeCore::UpdateServerText(uint32_t server) {
    const HTREEITEM item = FindServerItem(server);
    if (item && !IsLocalServer(server)) {
        m_tree->SetItemText(item, GetServerShowName(server).c_str());
    }
}

void CCameraTreeCore::UpdateServerImage(uint32_t server) {
    const auto it = m_servers.find(server);
    if (it == m_servers.end() || !it->second.item || IsLocalServer(server)) {
        return;
    }
    int image = kImageServerOff;
    // State 5 is the connected image, 1 and 0xFF01 the connecting one; each other state shows the
    // server as off.
    switch (GetServerKernelMan()->GetServerState(server)) {
        case 1:
        case 0xFF01:
            image = kImageServerConnecting;
            break;
        case 5:
            image = kImageServerOn;
            break;
        default:
            break;
    }
    if (m_serverBlink) {
        // The rule answers 0 when there is no alarm. It also gets the entry, whose flag tells of
        // the disk trouble that BuildServerTip found.
        if (const int alarm = m_rules.serverAlarmImage(server, it->second)) {
            image = alarm;
        }
    }
    SetImageOnChange(it->second.item, image);
}

void CCameraTreeCore::UpdateServerTip(uint32_t server) {
    const auto it = m_servers.find(server);
    if (it != m_servers.end()) {
        // Also renews the entry's flag, so the alarm image can change with the tip at the next
        // blink.
        it->second.tip = BuildServerTip(server, it->second);
    }
}

void CCameraTreeCore::UpdateServerTextAndTip(uint32_t server) {
    UpdateServerText(server);
    UpdateServerTip(server);
}

// --- groups ---

void CCameraTreeCore::AddGroup(uint32_t group) {
    // A group may be asked for several times, by its cameras and by its subgroups; only the first
    // call inserts it.
    if (m_groups.count(group)) {
        return;
    }
    IGroupKernelMan* groups = GetGroupKernelMan();
    const uint32_t server = groups->GetParentServerFromGroup(group);
    if (IsLocalServer(server)) {
        return;
    }
    const uint32_t parentGroup = groups->GetParentGroupFromGroup(group);
    HTREEITEM parent = nullptr;
    if (parentGroup) {
        if (!FindGroupItem(parentGroup)) {
            // Missing parent groups are created first, up to the outermost one, so a camera deep
            // in the hierarchy brings its whole path into the tree.
            AddGroup(parentGroup);
        }
        parent = FindGroupItem(parentGroup);
    } else {
        parent = FindServerItem(server);
    }
    // Without an item for its server or parent group the group is left out. It is created later,
    // when a camera of it is added.
    if (!parent) {
        return;
    }
    HTREEITEM after = nullptr;
    int steps = 0;
    // Looks backwards for the nearest sibling that is in the tree. Siblings without shown cameras
    // have no item and are passed over.
    for (uint32_t g = groups->GetPrevSibGroup(group); g && !after && steps < kWalkLimit; ++steps) {
        after = FindGroupItem(g);
        g = groups->GetPrevSibGroup(g);
    }
    if (!after) {
        // With no earlier sibling, a group directly below a server goes behind the last child
        // server, if that has an item, and otherwise to the top.
        const uint32_t lastServer =
            parentGroup ? 0 : GetServerKernelMan()->GetLastChildServerFromServer(server);
        after = lastServer && FindServerItem(lastServer) ? FindServerItem(lastServer) : TVI_FIRST;
    }
    const HTREEITEM item = Insert(parent, after, kImageExpander, group);
    if (!item) {
        return;
    }
    m_groups[group] = TreeItemEntry{item, {}, 0};
    UpdateGroupText(group);
    UpdateGroupImage(group);
    UpdateGroupTip(group);
    LeaveExpanded(item);
}

void CCameraTreeCore::RemoveGroup(uint32_t group) {
    const auto it = m_groups.find(group);
    if (it == m_groups.end()) {
        return;
    }
    const HTREEITEM item = it->second.item;
    // The parent is read before the item goes, as it may have just lost its last child and need
    // pruning.
    const HTREEITEM parent = m_tree->GetParentItem(item);
    m_groups.erase(it);
    DeleteItemAndBelow(item);
    PruneEmptyGroup(parent);
}

// Does not add the group itself: AddCamera creates it when it has a camera to show. A group
// without shown cameras therefore does not appear.
void CCameraTreeCore::AddGroupTree(uint32_t group) {
    ForChildGroups(group, [this](uint32_t g) { AddGroupTree(g); });
    ForGroupCameras(group, [this](uint32_t c) { AddCamera(c); });
}

// There is no RemoveGroup here for the same reason; the group leaves with its last camera through
// PruneEmptyGroup.
void CCameraTreeCore::RemoveGroupTree(uint32_t group) {
    ForGroupCameras(group, [this](uint32_t c) { RemoveCamera(c); });
    ForChildGroups(group, [this](uint32_t g) { RemoveGroupTree(g); });
}

void CCameraTreeCore::UpdateGroupText(uint32_t group) {
    if (const HTREEITEM item = FindGroupItem(group)) {
        m_tree->SetItemText(item, GetGroupKernelMan()->GetGroupName(group).c_str());
    }
}

void CCameraTreeCore::UpdateGroupImage(uint32_t group) {
    SetImageOnChange(FindGroupItem(group), kImageGroup);
}

void CCameraTreeCore::UpdateGroupTip(uint32_t group) {
    const auto it = m_groups.find(group);
    if (it != m_groups.end()) {
        it->second.tip = FirstTipLine(L"IDS_GROUPNAME", GetGroupKernelMan()->GetGroupName(group));
    }
}

// --- cameras ---

void CCameraTreeCore::AddCamera(uint32_t camera) {
    // The rule decides whether the camera belongs in this tree at all. Callers need not ask first,
    // which lets the walks pass every camera they meet.
    if (m_cameras.count(camera) || !m_rules.isCameraShown(camera)) {
        return;
    }
    HTREEITEM parent = nullptr;
    HTREEITEM after = nullptr;
    // One count serves all the searches below, so together they are held to the limit.
    int steps = 0;
    if (IsCameraOfLocalServer(camera)) {
        ICameraKernelListMan* list = GetCameraKernelListMan();
        const uint32_t localGroup = list->GetCameraLocalGroup(camera);
        // A camera whose local group has no item goes directly below the local root instead of
        // being lost.
        parent = localGroup && FindLocalGroupItem(localGroup) ? FindLocalGroupItem(localGroup) : m_localRoot;
        if (!parent) {
            return;
        }
        // The nearest earlier camera of the same local group that has an item gives the place.
        for (uint32_t c = list->GetPreviousLocalGroupCamera(camera); c && !after && steps < kWalkLimit;
             ++steps) {
            after = FindCameraItem(c);
            c = list->GetPreviousLocalGroupCamera(c);
        }
        // Below the local root the groups stand before the loose cameras, so the first loose
        // camera goes behind the last local group shown.
        if (!after && parent == m_localRoot) {
            for (uint32_t g = list->GetLastLocalGroup(); g && !after && steps < kWalkLimit; ++steps) {
                after = FindLocalGroupItem(g);
                g = list->GetPreviousLocalGroup(g);
            }
        }
    } else {
        ICameraKernelMan* cameras = GetCameraKernelMan();
        IGroupKernelMan* groups = GetGroupKernelMan();
        const uint32_t group = cameras->GetParentGroupFromCamera(camera);
        const uint32_t server = cameras->GetParentServerFromCamera(camera);
        if (group) {
            if (!FindGroupItem(group)) {
                // This is where groups come into the tree: with the first camera that needs them.
                AddGroup(group);
            }
            parent = FindGroupItem(group);
        } else {
            parent = FindServerItem(server);
        }
        if (!parent) {
            return;
        }
        // Looks back for the nearest camera that the rule shows and that has an item. If camera A
        // is hidden and B follows it, B passes over A and goes on to the search among the groups.
        for (uint32_t c = cameras->GetPrevSibCamera(camera); c && !after && steps < kWalkLimit; ++steps) {
            if (m_rules.isCameraShown(c)) {
                after = FindCameraItem(c);
            }
            c = cameras->GetPrevSibCamera(c);
        }
        if (!after) {
            // With no earlier camera the place is behind the last subgroup in the tree, since
            // cameras stand after the groups at each level.
            uint32_t g = group ? groups->GetLastChildGroupFromGroup(group)
                               : GetServerKernelMan()->GetLastChildGroupFromServer(server);
            for (; g && !after && steps < kWalkLimit; ++steps) {
                after = FindGroupItem(g);
                g = groups->GetPrevSibGroup(g);
            }
        }
        // Directly below a server the last child server is the next choice. Inside a group there
        // are no servers, so the camera goes to the top.
        if (!after && !group) {
            after = FindServerItem(GetServerKernelMan()->GetLastChildServerFromServer(server));
        }
    }
    const HTREEITEM item = Insert(parent, after ? after : TVI_FIRST, kImageCamera, camera);
    if (!item) {
        return;
    }
    m_cameras[camera] = TreeItemEntry{item, {}, 0};
    UpdateCameraText(camera);
    UpdateCameraImage(camera);
    UpdateCameraTip(camera);
}

void CCameraTreeCore::RemoveCamera(uint32_t camera) {
    const auto it = m_cameras.find(camera);
    if (it == m_cameras.end()) {
        return;
    }
    const HTREEITEM item = it->second.item;
    const HTREEITEM parent = m_tree->GetParentItem(item);
    // The item and its parent are read before the entry is erased. A camera has no items below it,
    // so the plain deletion is enough here.
    m_cameras.erase(it);
    m_tree->DeleteItem(item);
    PruneEmptyGroup(parent);
}

// While the camera downloads, the percentage follows its name in brackets. Each percent event
// comes through here, and so does the end of the download, which takes the brackets away.
void CCameraTreeCore::UpdateCameraText(uint32_t camera) {
    const HTREEITEM item = FindCameraItem(camera);
    if (!item) {
        return;
    }
    std::wstring text = GetCameraShowName(camera);
    IPBDownMan* downloads = GetPBDownMan();
    if (downloads && downloads->IsDownloading(camera)) {
        text += L"(" + FormatPercentText(downloads->GetPercent(camera)) + L")";
    }
    m_tree->SetItemText(item, text.c_str());
}

// Picks the image by rank. A download comes before everything else, alarms included, and returns
// at once. Then come shown in a window, blocked, recorder camera and plain camera, and an alarm
// covers the choice in one of the two blink phases.
int CCameraTreeCore::GetCameraImage(uint32_t camera) const {
    IPBDownMan* downloads = GetPBDownMan();
    if (downloads && downloads->IsDownloading(camera)) {
        return downloads->GetState(camera) ? kImageCameraDownloading : kImageCameraDownWaiting;
    }
    const bool nvr = GetCameraExInfoMan()->GetPBNASExInfo2(camera);
    int image = kImageCamera;
    // A camera counts as shown only in the tree's own play mode and only while its picture
    // streams; a window with a state text does not change the image.
    if (IsTreeMode() && IsShownInWindow(camera) && IsStreaming(camera, m_rules.playMode)) {
        image = nvr ? kImageCameraNVRShown : kImageCameraShown;
    } else if (m_rules.isCameraBlocked(camera)) {
        image = kImageCameraBlocked;
    } else if (nvr) {
        image = kImageCameraNVR;
    }
    if (m_cameraBlink) {
        if (const int alarm = m_rules.cameraAlarmImage(camera)) {
            image = alarm;
        }
    }
    return image;
}

void CCameraTreeCore::UpdateCameraImage(uint32_t camera) {
    if (const HTREEITEM item = FindCameraItem(camera)) {
        // The image is worked out anew each time, so the callers only need to know that something
        // changed, not what.
        SetImageOnChange(item, GetCameraImage(camera));
    }
}

void CCameraTreeCore::UpdateCameraTip(uint32_t camera) {
    const auto it = m_cameras.find(camera);
    if (it != m_cameras.end()) {
        it->second.tip = m_rules.cameraTip(camera);
    }
}

// Brings the tree in line with the rule for one camera: it is added, updated or removed as needed.
// A camera added here gets its tip from AddCamera, so refreshTip matters only for those already
// present.
void CCameraTreeCore::RefreshCamera(uint32_t camera, bool refreshTip) {
    if (m_rules.isCameraShown(camera)) {
        if (!m_cameras.count(camera)) {
            AddCamera(camera);
        } else {
            UpdateCameraImage(camera);
            if (refreshTip) {
                UpdateCameraTip(camera);
            }
        }
    } else {
        RemoveCamera(camera);
    }
}

// Walks the model and not the tree, so cameras that the rule now admits are found although they
// have no item yet.
void CCameraTreeCore::RefreshServerCameras(uint32_t server, bool refreshTip) {
    ForChildServers(server, [&](uint32_t s) { RefreshServerCameras(s, refreshTip); });
    ForServerGroups(server, [&](uint32_t g) { RefreshGroupCameras(g, refreshTip); });
    ForServerCameras(server, [&](uint32_t c) { RefreshCamera(c, refreshTip); });
}

void CCameraTreeCore::RefreshGroupCameras(uint32_t group, bool refreshTip) {
    ForChildGroups(group, [&](uint32_t g) { RefreshGroupCameras(g, refreshTip); });
    ForGroupCameras(group, [&](uint32_t c) { RefreshCamera(c, refreshTip); });
}

void CCameraTreeCore::RefreshAllCameras() {
    // Starts from server 0, so it covers all top-level servers, local ones included, and leaves
    // existing tips as they are.
    ForChildServers(0, [this](uint32_t s) { RefreshServerCameras(s, false); });
}

// --- local groups ---

void CCameraTreeCore::AddLocalGroup(uint32_t group) {
    // Key 0 stands for no group, and before Init there is no root to hold one.
    if (!group || m_localGroups.count(group) || !m_localRoot) {
        return;
    }
    ICameraKernelListMan* list = GetCameraKernelListMan();
    HTREEITEM after = nullptr;
    int steps = 0;
    // Takes the nearest earlier local group that is in the tree; with none the group becomes the
    // first item below the root, ahead of the loose cameras.
    for (uint32_t g = list->GetPreviousLocalGroup(group); g && !after && steps < kWalkLimit; ++steps) {
        after = FindLocalGroupItem(g);
        g = list->GetPreviousLocalGroup(g);
    }
    const HTREEITEM item = Insert(m_localRoot, after ? after : TVI_FIRST, kImageExpander, group);
    if (!item) {
        return;
    }
    m_localGroups[group] = TreeItemEntry{item, {}, 0};
    UpdateLocalGroupText(group);
    UpdateLocalGroupImage(group);
    UpdateLocalGroupTip(group);
    LeaveExpanded(item);
}

// Cameras still listed below the group lose their items and entries with it and are not put
// elsewhere by this call.
void CCameraTreeCore::RemoveLocalGroup(uint32_t group) {
    const auto it = m_localGroups.find(group);
    if (it == m_localGroups.end()) {
        return;
    }
    const HTREEITEM item = it->second.item;
    m_localGroups.erase(it);
    DeleteItemAndBelow(item);
}

// The group must come before its cameras, as AddCamera would otherwise put them below the local
// root.
void CCameraTreeCore::AddLocalGroupTree(uint32_t group) {
    AddLocalGroup(group);
    ForLocalCameras(group, [this](uint32_t c) { AddCamera(c); });
}

// Cameras go first, each through RemoveCamera, and then the group, which would not disappear by
// being empty.
void CCameraTreeCore::RemoveLocalGroupTree(uint32_t group) {
    ForLocalCameras(group, [this](uint32_t c) { RemoveCamera(c); });
    RemoveLocalGroup(group);
}

void CCameraTreeCore::UpdateLocalGroupText(uint32_t group) {
    if (const HTREEITEM item = FindLocalGroupItem(group)) {
        m_tree->SetItemText(item, LocalGroupName(group).c_str());
    }
}

void CCameraTreeCore::UpdateLocalGroupImage(uint32_t group) {
    SetImageOnChange(FindLocalGroupItem(group), kImageLocalGroup);
}

void CCameraTreeCore::UpdateLocalGroupTip(uint32_t group) {
    const auto it = m_localGroups.find(group);
    if (it != m_localGroups.end()) {
        it->second.tip = FirstTipLine(L"IDS_GROUPNAME", LocalGroupName(group));
    }
}

// --- events both trees follow alike ---

void CCameraTreeCore::OnServerLogin(uint32_t server) {
    AddServer(server);
}
// Child servers, groups and cameras below the server go with its item, so no walk over the model
// is needed.
void CCameraTreeCore::OnServerLogout(uint32_t server) {
    RemoveServer(server);
}
void CCameraTreeCore::OnServerSubLogin(uint32_t server) {
    AddServer(server);
}
void CCameraTreeCore::OnServerSubLogout(uint32_t server) {
    RemoveServer(server);
}
// The subtree is taken out and built again, which gives every item its new parent and place.
void CCameraTreeCore::OnServerSubMove(uint32_t server) {
    RemoveServerTree(server);
    AddServerTree(server);
}
void CCameraTreeCore::OnServerStateChange(uint32_t server) {
    UpdateServerImage(server);
}
void CCameraTreeCore::OnServerRename(uint32_t server) {
    UpdateServerTextAndTip(server);
}
void CCameraTreeCore::OnServerMSDeviceInfo(uint32_t server) {
    UpdateServerTip(server);
}
void CCameraTreeCore::OnServerMSServerType(uint32_t server) {
    UpdateServerTip(server);
}
// Rebuilt through its cameras: the old path is pruned as they leave, and the new one grows as they
// are added.
void CCameraTreeCore::OnGroupMove(uint32_t group) {
    RemoveGroupTree(group);
    AddGroupTree(group);
}
void CCameraTreeCore::OnGroupRename(uint32_t group) {
    UpdateGroupText(group);
    UpdateGroupTip(group);
}
void CCameraTreeCore::OnCameraAppend(uint32_t camera) {
    AddCamera(camera);
}
void CCameraTreeCore::OnCameraPreRemove(uint32_t camera) {
    RemoveCamera(camera);
}
// Leaving may prune the old group and arriving may create the new one, so no group has to be
// handled here.
void CCameraTreeCore::OnCameraMove(uint32_t camera) {
    RemoveCamera(camera);
    AddCamera(camera);
}
void CCameraTreeCore::OnLocalCameraReparent(uint32_t camera) {
    OnCameraMove(camera);
}
void CCameraTreeCore::OnCameraRename(uint32_t camera) {
    // A local camera is ordered by its name; a remote one keeps the server's order.
    if (IsCameraOfLocalServer(camera)) {
        RemoveCamera(camera);
        AddCamera(camera);
    }
    UpdateCameraText(camera);
    UpdateCameraTip(camera);
    // The rule is asked again after the rename, and the camera is added or removed if its answer
    // changed. The tip was built just above, so it is not asked for twice.
    RefreshCamera(camera, false);
}
void CCameraTreeCore::OnCameraPBNASExInfo(uint32_t camera) {
    UpdateCameraTip(camera);
}
// The tip names the state of the rights, and the rule may now hide or show the camera, so both are
// brought up to date.
void CCameraTreeCore::OnCameraPriExpired(uint32_t camera) {
    UpdateCameraTip(camera);
    RefreshCamera(camera, false);
}
void CCameraTreeCore::OnCameraPriForbidden(uint32_t camera) {
    OnCameraPriExpired(camera);
}
void CCameraTreeCore::OnActiveCamera() {
    if (!IsTreeMode()) {
        return;
    }
    if (const uint32_t camera = GetActiveCameraMan()->GetActiveCamera()) {
        // An active camera without an item passes null, which clears the selection instead of
        // leaving it on another camera. When no camera is active the selection stays.
        m_tree->SelectItem(FindCameraItem(camera));
    }
}
void CCameraTreeCore::OnCameraStateChange(uint32_t camera) {
    OnVideoAppendCamera(camera);
}
void CCameraTreeCore::OnCameraMediaStateChange(uint32_t camera) {
    OnVideoAppendCamera(camera);
}
// Window and stream changes touch only the image that marks a shown camera, and that image is used
// only in the tree's own mode. In the other mode there is nothing to update.
void CCameraTreeCore::OnVideoAppendCamera(uint32_t camera) {
    if (IsTreeMode()) {
        UpdateCameraImage(camera);
    }
}
void CCameraTreeCore::OnVideoRemoveCamera(uint32_t camera) {
    OnVideoAppendCamera(camera);
}
// Both the image and the bracketed percentage depend on the download, so both change when it
// begins, ends or is taken off the list.
void CCameraTreeCore::OnPBDownAppendCamera(uint32_t camera) {
    UpdateCameraImage(camera);
    UpdateCameraText(camera);
}
void CCameraTreeCore::OnPBDownRemoveCamera(uint32_t camera) {
    OnPBDownAppendCamera(camera);
}
void CCameraTreeCore::OnPBDownFinishCamera(uint32_t camera) {
    OnPBDownAppendCamera(camera);
}
void CCameraTreeCore::OnPBDownPercent(uint32_t camera) {
    UpdateCameraText(camera);
}
void CCameraTreeCore::OnPBDownState(uint32_t camera) {
    UpdateCameraImage(camera);
}
void CCameraTreeCore::OnLocalGroupAppend(uint32_t group) {
    AddLocalGroup(group);
}
void CCameraTreeCore::OnLocalGroupRemove(uint32_t group) {
    RemoveLocalGroup(group);
}
// The group and its cameras are taken out and added again, because the renamed group may have a
// new place in the list and AddLocalGroup finds places only when inserting.
void CCameraTreeCore::OnLocalGroupRename(uint32_t group) {
    RemoveLocalGroupTree(group);
    AddLocalGroupTree(group);
}

// --- opening cameras ---

void CCameraTreeCore::PlayCamera(uint32_t camera, bool unlimited, bool freeWindow) {
    if (!IsTreeCamera(camera) || (!unlimited && m_openBudget == 0)) {
        return;
    }
    IPBDownMan* downloads = GetPBDownMan();
    if ((downloads && downloads->IsDownloading(camera)) || !m_rules.isCameraShown(camera)) {
        return;
    }
    if (!unlimited) {
        // Counted only after the refusals above, so skipped cameras do not use up windows, while
        // one that is already shown does.
        --m_openBudget;
    }
    if (!IsShownInWindow(camera)) {
        m_rules.openInWindow(camera, -1, freeWindow, false);
    } else {
        GetVideoCameraMan()->RefreshCamera(camera);
        // The rule is optional. Where it is set and says that the camera's window plays from
        // another source, the window is closed and the camera opened again from this tree.
        if (m_rules.playsFromOtherSource && m_rules.playsFromOtherSource(camera)) {
            ::CloseCamera(camera, false, false);
            // Asked again because closing the window may have changed the rule's answer.
            if (m_rules.isCameraShown(camera)) {
                m_rules.openInWindow(camera, -1, freeWindow, false);
            }
        }
    }
    ActivateCameraWindow(camera);
}

// Adds the camera to what is already open, without a budget, and lets the rules look for a free
// window. Otherwise it goes the way of PlayCamera.
void CCameraTreeCore::AppendCamera(uint32_t camera) {
    IPBDownMan* downloads = GetPBDownMan();
    if (!IsTreeCamera(camera) || (downloads && downloads->IsDownloading(camera)) ||
        !m_rules.isCameraShown(camera)) {
        return;
    }
    if (!IsShownInWindow(camera)) {
        m_rules.openInFreeWindow(camera, false);
    } else {
        GetVideoCameraMan()->RefreshCamera(camera);
        if (m_rules.playsFromOtherSource && m_rules.playsFromOtherSource(camera)) {
            ::CloseCamera(camera, false, false);
            m_rules.openInFreeWindow(camera, false);
        }
    }
    ActivateCameraWindow(camera);
}

// The member hides the free function of the same name, so the call below needs its leading colons
// to avoid calling itself.
void CCameraTreeCore::CloseCamera(uint32_t camera) {
    if (IsShownInWindow(camera)) {
        ::CloseCamera(camera, false, false);
    }
}

void CCameraTreeCore::PlayServer(uint32_t server, bool resetBudget) {
    if (!m_servers.count(server)) {
        return;
    }
    // Only the outermost call sets the budget and the nested calls share it. If the layout gives 4
    // and the branch has six playable cameras, the first four open and the other two are refused
    // by PlayCamera.
    if (resetBudget) {
        m_openBudget = GetLayoutMan()->GetLayout();
    }
    ForChildServers(server, [this](uint32_t s) { PlayServer(s, false); });
    ForServerGroups(server, [this](uint32_t g) { PlayGroup(g, false); });
    ForServerCameras(server, [this](uint32_t c) { PlayCamera(c, false, true); });
}

void CCameraTreeCore::PlayGroup(uint32_t group, bool resetBudget) {
    // A group without an item has no camera to show in this tree, so its branch is skipped.
    if (!m_groups.count(group)) {
        return;
    }
    if (resetBudget) {
        m_openBudget = GetLayoutMan()->GetLayout();
    }
    ForChildGroups(group, [this](uint32_t g) { PlayGroup(g, false); });
    ForGroupCameras(group, [this](uint32_t c) { PlayCamera(c, false, true); });
}

void CCameraTreeCore::PlayLocalGroup(uint32_t group, bool resetBudget) {
    if (resetBudget) {
        m_openBudget = GetLayoutMan()->GetLayout();
    }
    ForLocalCameras(group, [this](uint32_t c) { PlayCamera(c, false, true); });
}

// The budget is set once for all local groups together, which is why they are called without a
// reset. Cameras without a group come last and get what is left.
void CCameraTreeCore::PlayLocal() {
    m_openBudget = GetLayoutMan()->GetLayout();
    ForLocalGroups([this](uint32_t g) { PlayLocalGroup(g, false); });
    ForLocalCameras(0, [this](uint32_t c) { PlayCamera(c, false, true); });
}

// No budget applies to the Append family: each shown camera of the branch is handed to
// AppendCamera.
void CCameraTreeCore::AppendServer(uint32_t server) {
    if (!m_servers.count(server)) {
        return;
    }
    ForChildServers(server, [this](uint32_t s) { AppendServer(s); });
    ForServerGroups(server, [this](uint32_t g) { AppendGroup(g); });
    ForServerCameras(server, [this](uint32_t c) { AppendCamera(c); });
}

void CCameraTreeCore::AppendGroup(uint32_t group) {
    if (!m_groups.count(group)) {
        return;
    }
    ForChildGroups(group, [this](uint32_t g) { AppendGroup(g); });
    ForGroupCameras(group, [this](uint32_t c) { AppendCamera(c); });
}

void CCameraTreeCore::AppendLocalGroup(uint32_t group) {
    ForLocalCameras(group, [this](uint32_t c) { AppendCamera(c); });
}

// Groups first, then the loose cameras, in the order in which the tree lists them.
void CCameraTreeCore::AppendLocal() {
    ForLocalGroups([this](uint32_t g) { AppendLocalGroup(g); });
    ForLocalCameras(0, [this](uint32_t c) { AppendCamera(c); });
}

void CCameraTreeCore::ReplaceServer(uint32_t server) {
    // The test comes before the closing, so a key that is not in the tree does not empty the
    // windows for nothing.
    if (m_servers.count(server)) {
        CloseAllCameras(false, false);
        PlayServer(server, true);
    }
}

void CCameraTreeCore::ReplaceGroup(uint32_t group) {
    if (m_groups.count(group)) {
        CloseAllCameras(false, false);
        PlayGroup(group, true);
    }
}

void CCameraTreeCore::ReplaceLocalGroup(uint32_t group) {
    // All windows are closed first, so the branch starts with a fresh budget and an empty layout.
    CloseAllCameras(false, false);
    PlayLocalGroup(group, true);
}

void CCameraTreeCore::ReplaceLocal() {
    CloseAllCameras(false, false);
    PlayLocal();
}

// Closes by the model alone, without asking whether the server is in the tree. CloseCamera passes
// over cameras without a window, so the walk may meet any of them.
void CCameraTreeCore::CloseServer(uint32_t server) {
    ForServerCameras(server, [this](uint32_t c) { CloseCamera(c); });
    ForServerGroups(server, [this](uint32_t g) { CloseGroup(g); });
    ForChildServers(server, [this](uint32_t s) { CloseServer(s); });
}

void CCameraTreeCore::CloseGroup(uint32_t group) {
    ForGroupCameras(group, [this](uint32_t c) { CloseCamera(c); });
    ForChildGroups(group, [this](uint32_t g) { CloseGroup(g); });
}

void CCameraTreeCore::CloseLocalGroup(uint32_t group) {
    ForLocalCameras(group, [this](uint32_t c) { CloseCamera(c); });
}

void CCameraTreeCore::CloseLocal() {
    ForLocalGroups([this](uint32_t g) { CloseLocalGroup(g); });
    ForLocalCameras(0, [this](uint32_t c) { CloseCamera(c); });
}

// --- server and camera commands ---

void CCameraTreeCore::RefreshServer(uint32_t server) {
    if (m_servers.count(server)) {
        GetServerKernelMan()->RefreshServer(server);
    }
}

void CCameraTreeCore::LogoutServer(uint32_t server) {
    // Only a top-level server is logged out by itself; for a child server the command does
    // nothing.
    if (m_servers.count(server) && GetServerKernelMan()->GetParentServerFromServer(server) == 0) {
        GetServerKernelMan()->Logout(server);
    }
}

void CCameraTreeCore::LogoutLocal() {
    // Logging out may take the server from the model during the walk, which Walk allows by reading
    // the next key before the visit.
    ForChildServers(0, [](uint32_t s) {
        if (IsLocalServer(s)) {
            GetServerKernelMan()->Logout(s);
        }
    });
}

void CCameraTreeCore::RefreshLocal() {
    ForChildServers(0, [](uint32_t s) {
        if (IsLocalServer(s)) {
            GetServerKernelMan()->RefreshServer(s);
        }
    });
}

void CCameraTreeCore::AddAutoLogin(uint32_t server) {
    if (!m_servers.count(server)) {
        return;
    }
    IServerSettingMan* settings = GetServerSettingMan();
    const int id = settings->AddServerSetting(GetServerKernelMan()->GetServerParam(server), false);
    // An id of 0 means that no setting was added, and then nothing is marked or saved. The flags
    // are set before the save so that they are stored with the new setting.
    if (id) {
        settings->SetServerSettingFlagA(id, true);
        settings->SetServerSettingFlagB(id, GetServerKernelMan()->IsServerLanLogin(server));
        settings->SaveServerSettings();
    }
}

void CCameraTreeCore::RemoveAutoLogin(uint32_t server) {
    if (!m_servers.count(server)) {
        return;
    }
    IServerSettingMan* settings = GetServerSettingMan();
    // The setting is found through the server in the tree, and the shortened list is saved at
    // once.
    settings->RemoveServerSetting(int(FindServerSettingOfServer(server)));
    settings->SaveServerSettings();
}

void CCameraTreeCore::ShowServerInfo(uint32_t server) {
    if (m_servers.count(server)) {
        ::ShowServerInfo(server);
    }
}

void CCameraTreeCore::ShowCameraInfo(uint32_t camera) {
    if (IsTreeCamera(camera)) {
        ::ShowCameraInfo(camera);
    }
}

void CCameraTreeCore::LogoutLocalCamera(uint32_t camera) {
    if (!IsTreeCamera(camera)) {
        return;
    }
    const uint32_t server = GetCameraKernelMan()->GetParentServerFromCamera(camera);
    // The command works on the server that holds the camera, and only if that server is local, so
    // a camera of a remote server cannot log its server out this way.
    if (server && IsLocalServer(server)) {
        GetServerKernelMan()->Logout(server);
    }
}
