/*
 * Updates the images of the cameras checked in a tree and logs the outcome. FillTree builds the
 * rows and opens connections to cameras with unknown versions; StartUpdateAll queues one request
 * per checked camera, and OnCameraCommandConn sends it once a command connection exists. A result
 * of 0 stores the versions of that moment, and the next version report is compared with them. The
 * other callbacks keep images, checks and rows current. Whenever a tree item is deleted, its
 * handle has to leave the maps and m_rows first.
 */
#include "app/dialogs/media/ImageUpdateHelper.h"

#include <vector>

#include "app/core/CameraLists.h"
#include "app/core/DeviceKind.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {

constexpr int kServerOnlineImage = 2;
constexpr int kServerConnectingImage = 3;
constexpr int kServerOtherImage = 4;
constexpr int kGroupImage = 5;
constexpr int kCameraImage = 6;
constexpr int kCameraShownImage = 7;
constexpr int kCameraRestrictedImage = 8;
constexpr int kCameraDownloadingImage = 9;
constexpr int kCameraDownloadIdleImage = 10;
constexpr int kLocalRootImage = 14;
constexpr uint32_t kReleaseTickMs = 100;

// Every process-wide update run gets the next number.
uint32_t g_nextRequestNumber = 0;

int ItemImage(const CTreeCtrl& tree, HTREEITEM item) {
    int image = -1;
    int selected = -1;
    tree.GetItemImage(item, image, selected);
    return image;
}

// An item's data is a bare id, so its image also tells its kind: 6 to 10 is a camera, 5 a group,
// the rest servers or the local root. A new camera image has to extend this run, or its items
// would be taken for servers.
bool IsCameraImage(int image) {
    return image >= kCameraImage && image <= kCameraDownloadIdleImage;
}

// Overwrites the text's characters before it is emptied, so a password does not linger in freed memory.
void WipeText(std::wstring& text) {
    // Writing through volatile keeps the compiler from dropping the stores as useless just before
    // the text is emptied.
    volatile wchar_t* chars = text.data();
    for (size_t i = 0; i < text.size(); ++i) {
        chars[i] = L'\0';
    }
    text.clear();
}

}  // namespace

CImageUpdateHelper::CImageUpdateHelper(CColumnTreeCtrl* cameraTree, CTreeCtrl* logTree)
    : m_cameraTree(cameraTree), m_logTree(logTree) {
    ListenAll(true);
}

CImageUpdateHelper::~CImageUpdateHelper() {
    // The sinks go first, so that no callback reaches an object whose members are being torn down.
    ListenAll(false);
    if (m_releaseTimer != 0) {
        GetWindowTimerMan()->KillTimer(m_releaseTimer);
    }
    for (auto& [camera, pending] : m_pending) {
        WipeText(pending.param.ftpPassword);
    }
}

// Registering and unregistering share this one list, so a sink added here is also removed by the
// destructor.
void CImageUpdateHelper::ListenAll(bool on) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    zelk::ListenSink<ICameraUpdateImageSink>(cameras, this, on);
    zelk::ListenSink<ICameraGetImageVersionSink>(cameras, this, on);
    zelk::ListenSink<ICameraStateChangeSink>(cameras, this, on);
    zelk::ListenSink<ICameraCommandConnSink>(cameras, this, on);
    zelk::ListenSink<ICameraRemoveSink>(cameras, this, on);
    zelk::ListenSink<ICameraUpdateImageExInfoSink>(GetCameraExInfoMan(), this, on);
    IServerKernelMan* servers = GetServerKernelMan();
    zelk::ListenSink<IServerLogoutSink>(servers, this, on);
    zelk::ListenSink<IServerSubLogoutSink>(servers, this, on);
    zelk::ListenSink<IServerStateChangeSink>(servers, this, on);
    zelk::ListenSink<IGroupRemoveSink>(GetGroupKernelMan(), this, on);
    IVideoCameraMan* windows = GetVideoCameraMan();
    zelk::ListenSink<IVideoAppendCameraSink>(windows, this, on);
    zelk::ListenSink<IVideoRemoveCameraSink>(windows, this, on);
}

// The kind selects what the key means: 0 a server, 1 a group, 2 a camera. Kinds 3 and 4 list all
// servers or the local ones and ignore the key. Nothing is cleared here, so a refill needs
// ClearTree before it.
void CImageUpdateHelper::FillTree(int kind, uint32_t key, bool validOnly) {
    m_validOnly = validOnly;
    switch (kind) {
        case 0:
            AddServer(key, TVI_ROOT);
            break;
        case 1:
            AddGroup(key, TVI_ROOT);
            break;
        case 2:
            AddCamera(key, TVI_ROOT);
            break;
        case 3:
            AddAllServers();
            break;
        case 4:
            AddLocalServers();
            break;
        default:
            break;
    }
    // Holding opens the connection, so that the camera reports its versions.
    for (auto& [camera, row] : m_rows) {
        if (row.item && (row.firmwareVersion == 0 || row.bootloaderVersion == 0) && !row.held &&
            IsUpdatable(camera)) {
            // The camera already has its row, so the lookup in HoldCamera inserts nothing into the
            // map being walked.
            HoldCamera(camera);
        }
    }
    if (HTREEITEM first = Tree().GetRootItem()) {
        Tree().SelectItem(first);
    }
    m_cameraTree->Invalidate(FALSE);
}

// Connections are released first, because the held flags vanish with m_rows. Unsent requests are
// lost, their passwords wiped. The awaited results stay unless asked otherwise, so that an update
// already accepted can still be reported after a rebuild.
void CImageUpdateHelper::ClearTree(bool clearAwaited) {
    for (auto& [camera, row] : m_rows) {
        if (row.held) {
            ReleaseCamera(camera);
        }
    }
    for (auto& [camera, pending] : m_pending) {
        WipeText(pending.param.ftpPassword);
    }
    m_pending.clear();
    m_serverItems.clear();
    m_groupItems.clear();
    m_rows.clear();
    // A release timer may still be running; its next tick finds the queue empty and stops itself.
    m_releaseQueue.clear();
    if (clearAwaited) {
        m_awaited.clear();
    }
    Tree().DeleteAllItems();
    m_localRoot = nullptr;
}

void CImageUpdateHelper::SetShowValidOnly(int kind, uint32_t key, bool validOnly) {
    // Only a real change rebuilds the tree, since a rebuild loses the checks and the unsent
    // requests.
    if (validOnly != m_validOnly) {
        m_validOnly = validOnly;
        ClearTree(false);
        FillTree(kind, key, validOnly);
    }
}

void CImageUpdateHelper::StartUpdateAll(const ImageUpdateParam& request) {
    // All cameras of one run share this number.
    m_requestNumber = g_nextRequestNumber++;
    // The ids are copied first, so that a change to m_rows while StartUpdate opens connections and
    // sends requests cannot disturb the loop.
    std::vector<uint32_t> cameras;
    for (const auto& [camera, row] : m_rows) {
        cameras.push_back(camera);
    }
    for (uint32_t camera : cameras) {
        StartUpdate(camera, request);
    }
}

HTREEITEM CImageUpdateHelper::Insert(const std::wstring& text, int image, uint32_t key, HTREEITEM parent,
                                     HTREEITEM after) {
    HTREEITEM item = Tree().InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text.c_str(),
                                       image, image, 0, 0, key, parent ? parent : TVI_ROOT, after);
    if (item) {
        Tree().SetCheck(item, FALSE);
        if (parent && parent != TVI_ROOT) {
            // The parent is expanded after the insertion, as an item without children cannot be
            // opened.
            Tree().Expand(parent, TVE_EXPAND);
        }
    }
    return item;
}

void CImageUpdateHelper::AddAllServers() {
    if (GetLocalServerMan()->GetFirstLocalServer() != 0) {
        AddLocalServers();
    }
    IServerKernelMan* servers = GetServerKernelMan();
    for (uint32_t server = servers->GetFirstChildServerFromServer(0); server != 0;
         server = servers->GetNextSibServer(server)) {
        // Local servers already stand under their common root and would otherwise appear twice.
        if (!IsLocalServer(server)) {
            AddServer(server, TVI_ROOT);
        }
    }
}

void CImageUpdateHelper::AddLocalServers() {
    m_localRoot = Insert(GetLangText(L"IDS_LOCALSERVER_PARENT"), kLocalRootImage, 0, TVI_ROOT, TVI_LAST);
    ILocalServerMan* locals = GetLocalServerMan();
    for (uint32_t server = locals->GetFirstLocalServer(); server != 0;
         server = locals->GetNextLocalServer(server)) {
        AddServer(server, m_localRoot);
    }
    // With the valid-only filter on, a local root without any camera is removed again and
    // m_localRoot becomes null.
    PruneEmpty(m_localRoot);
}

void CImageUpdateHelper::AddServer(uint32_t server, HTREEITEM parent) {
    IServerKernelMan* servers = GetServerKernelMan();
    // A local server gets no item of its own: its groups and cameras go straight under the local
    // root. If there is no such root, the null parent makes Insert place them at the top level.
    HTREEITEM item = m_localRoot;
    if (!IsLocalServer(server)) {
        item = Insert(GetServerShowName(server), kServerOtherImage, server, parent, TVI_LAST);
        if (!item) {
            return;
        }
        m_serverItems[server] = item;
        // The state image is looked up through m_serverItems, so the entry above has to be there
        // first.
        SetServerStateImage(server);
    }
    for (uint32_t child = servers->GetFirstChildServerFromServer(server); child != 0;
         child = servers->GetNextSibServer(child)) {
        AddServer(child, item);
    }
    IGroupKernelMan* groups = GetGroupKernelMan();
    for (uint32_t group = servers->GetFirstChildGroupFromServer(server); group != 0;
         group = groups->GetNextSibGroup(group)) {
        AddGroup(group, item);
    }
    ICameraKernelMan* cameras = GetCameraKernelMan();
    for (uint32_t camera = servers->GetFirstChildCameraFromServer(server); camera != 0;
         camera = cameras->GetNextSibCamera(camera)) {
        AddCamera(camera, item);
    }
}

void CImageUpdateHelper::AddGroup(uint32_t group, HTREEITEM parent) {
    IGroupKernelMan* groups = GetGroupKernelMan();
    HTREEITEM item = parent;
    // Groups of a local server are flattened: they get no item, and their cameras land under the
    // item passed in.
    if (!IsLocalServer(groups->GetParentServerFromGroup(group))) {
        item = Insert(groups->GetGroupName(group), kGroupImage, group, parent, TVI_LAST);
        if (!item) {
            return;
        }
        m_groupItems[group] = item;
    }
    for (uint32_t child = groups->GetFirstChildGroupFromGroup(group); child != 0;
         child = groups->GetNextSibGroup(child)) {
        AddGroup(child, item);
    }
    ICameraKernelMan* cameras = GetCameraKernelMan();
    for (uint32_t camera = groups->GetFirstChildCameraFromGroup(group); camera != 0;
         camera = cameras->GetNextSibCamera(camera)) {
        AddCamera(camera, item);
    }
}

void CImageUpdateHelper::AddCamera(uint32_t camera, HTREEITEM parent) {
    if (m_validOnly && !IsUpdatable(camera)) {
        return;
    }
    HTREEITEM after = TVI_LAST;
    if (IsCameraOfLocalServer(camera)) {
        // Local cameras keep the order of the local camera list.
        after = TVI_FIRST;
        ICameraKernelListMan* list = GetCameraKernelListMan();
        // Walks back through the list to the nearest camera that has an item. In a list A, B, C
        // with only A shown, C steps over B and goes after A; without any predecessor the camera
        // comes first.
        for (uint32_t prev = list->GetPrevItem(camera); prev != 0; prev = list->GetPrevItem(prev)) {
            const auto it = m_rows.find(prev);
            if (it != m_rows.end() && it->second.item) {
                after = it->second.item;
                break;
            }
        }
    }
    HTREEITEM item = Insert(GetCameraShowName(camera), kCameraImage, camera, parent, after);
    if (!item) {
        return;
    }
    m_rows[camera] = ImageUpdateCameraRow{item};
    // The refresh works through Listed, so it needs the row and its item stored above.
    RefreshCamera(camera);
}

// This one test decides the valid-only filter, which cameras can be checked, which are opened for
// their versions and which are released again. A running download rules a camera out only while it
// lasts.
bool CImageUpdateHelper::IsUpdatable(uint32_t camera) const {
    return !IsCameraViewRestricted(camera) && GetCameraExInfoMan()->GetUpdateImageExInfo(camera) &&
           !GetPBDownMan()->IsDownloading(camera) && !IsCameraKindNoUpdate(camera);
}

// A row can outlive its tree item with a null handle, so finding the row is not enough to touch
// the tree.
ImageUpdateCameraRow* CImageUpdateHelper::Listed(uint32_t camera) {
    const auto it = m_rows.find(camera);
    return it != m_rows.end() && it->second.item ? &it->second : nullptr;
}

void CImageUpdateHelper::RefreshCamera(uint32_t camera) {
    RefreshCameraImage(camera);
    RefreshCheck(camera);
    RefreshVersion(camera);
}

void CImageUpdateHelper::RefreshCameraImage(uint32_t camera) {
    ImageUpdateCameraRow* row = Listed(camera);
    if (!row) {
        return;
    }
    IPBDownMan* downloads = GetPBDownMan();
    int image = kCameraImage;
    // The order sets the priority: a download hides the shown state, and the shown state hides the
    // restriction.
    if (downloads->IsDownloading(camera)) {
        image = downloads->GetState(camera) != 0 ? kCameraDownloadingImage : kCameraDownloadIdleImage;
    } else if (GetPlayModeMan()->GetPlayMode() == 1 && GetVideoCameraMan()->GetIndex(camera) >= 0) {
        image = kCameraShownImage;
    } else if (IsCameraViewRestricted(camera)) {
        image = kCameraRestrictedImage;
    }
    Tree().SetItemImage(row->item, image, image);
    const bool capable = GetCameraExInfoMan()->GetUpdateImageExInfo(camera);
    // Overlay 1 marks a camera without the update capability; state 0 under the same mask takes
    // the mark off again.
    Tree().SetItemState(row->item, capable ? 0 : INDEXTOOVERLAYMASK(1), TVIS_OVERLAYMASK);
}

// Only ever takes a check away. A camera that becomes updatable again has to be checked anew.
void CImageUpdateHelper::RefreshCheck(uint32_t camera) {
    ImageUpdateCameraRow* row = Listed(camera);
    if (row && Tree().GetCheck(row->item) && !IsUpdatable(camera)) {
        Tree().SetCheck(row->item, FALSE);
    }
}

void CImageUpdateHelper::RefreshVersion(uint32_t camera) {
    ImageUpdateCameraRow* row = Listed(camera);
    if (!row) {
        return;
    }
    ICameraKernelMan* cameras = GetCameraKernelMan();
    row->bootloaderVersion = cameras->GetBootloaderVersion(camera);
    row->firmwareVersion = cameras->GetFirmwareVersion(camera);
    row->updateTime = cameras->GetUpdateTime(camera);
    std::wstring text;
    // A version of 0 means not known yet. With either one missing the column stays blank rather
    // than showing half a pair, while the row still takes the values read.
    if (row->firmwareVersion != 0 && row->bootloaderVersion != 0) {
        text =
            FormatVersion3Text(row->firmwareVersion) + L"/" + FormatPackedVersionText(row->bootloaderVersion);
    }
    m_cameraTree->SetItemText(row->item, 1, text);
}

void CImageUpdateHelper::SetServerStateImage(uint32_t server) {
    const auto it = m_serverItems.find(server);
    if (it == m_serverItems.end()) {
        return;
    }
    const int state = GetServerKernelMan()->GetServerState(server);
    int image = kServerOtherImage;
    // Both state values count as connecting; a state other than these and 5 keeps the plain server
    // image.
    if (state == 1 || state == 0xFF01) {
        image = kServerConnectingImage;
    } else if (state == 5) {
        image = kServerOnlineImage;
    }
    Tree().SetItemImage(it->second, image, image);
}

void CImageUpdateHelper::OnTreeClick(LRESULT* result) {
    CPoint point;
    GetCursorPos(&point);
    Tree().ScreenToClient(&point);
    UINT flags = 0;
    HTREEITEM item = Tree().HitTest(point, &flags);
    // Only a click on the check box is handled here. For it the result is set to 1, so that the
    // control does not toggle the box a second time.
    if (!item || !(flags & TVHT_ONITEMSTATEICON)) {
        return;
    }
    Tree().SelectItem(item);
    SetCheckRecursive(item, !Tree().GetCheck(item));
    // The check is read back instead of assumed, as a camera that cannot be updated refuses it.
    UpdateParentChecks(item, Tree().GetCheck(item) != FALSE);
    *result = 1;
}

void CImageUpdateHelper::SetCheckRecursive(HTREEITEM item, bool check) {
    const bool camera = IsCameraImage(ItemImage(Tree(), item));
    // Clearing is always allowed, and only a camera can refuse a check. A group or server takes it
    // even if cameras below it refuse.
    const bool allowed = !check || !camera || IsUpdatable(static_cast<uint32_t>(Tree().GetItemData(item)));
    Tree().SetCheck(item, check && allowed);
    for (HTREEITEM child = Tree().GetChildItem(item); child; child = Tree().GetNextSiblingItem(child)) {
        SetCheckRecursive(child, check);
    }
}

// A parent stays checked while anything below it is checked: clearing one of two checked cameras
// leaves their group checked, clearing the second unchecks it. Once on is true it holds for all
// higher parents without another search.
void CImageUpdateHelper::UpdateParentChecks(HTREEITEM item, bool checked) {
    bool on = checked;
    for (HTREEITEM parent = Tree().GetParentItem(item); parent; parent = Tree().GetParentItem(parent)) {
        on = on || HasCheckedBelow(parent);
        Tree().SetCheck(parent, on);
    }
}

bool CImageUpdateHelper::HasCheckedBelow(HTREEITEM item) const {
    for (HTREEITEM child = Tree().GetChildItem(item); child; child = Tree().GetNextSiblingItem(child)) {
        if (Tree().GetCheck(child) || HasCheckedBelow(child)) {
            return true;
        }
    }
    return false;
}

bool CImageUpdateHelper::HasCheckedCamera(HTREEITEM item) const {
    // A null item or TVI_ROOT stands for the whole tree. Checked groups and servers do not count,
    // since only cameras can be updated.
    HTREEITEM first = item && item != TVI_ROOT ? Tree().GetChildItem(item) : Tree().GetRootItem();
    for (HTREEITEM child = first; child; child = Tree().GetNextSiblingItem(child)) {
        if ((IsCameraImage(ItemImage(Tree(), child)) && Tree().GetCheck(child)) || HasCheckedCamera(child)) {
            return true;
        }
    }
    return false;
}

bool CImageUpdateHelper::HasCameraBelow(HTREEITEM item) const {
    for (HTREEITEM child = Tree().GetChildItem(item); child; child = Tree().GetNextSiblingItem(child)) {
        if (IsCameraImage(ItemImage(Tree(), child)) || HasCameraBelow(child)) {
            return true;
        }
    }
    return false;
}

// Removes the item, or the highest items of its subtree, below which no camera is left.
void CImageUpdateHelper::PruneEmpty(HTREEITEM item) {
    // Without the valid-only filter, empty groups and servers stay visible.
    if (!m_validOnly || !item) {
        return;
    }
    if (!HasCameraBelow(item) && !IsCameraImage(ItemImage(Tree(), item))) {
        DeleteSubtree(item);
        return;
    }
    // The children are collected first, because a deleted item can no longer lead to its next
    // sibling.
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = Tree().GetChildItem(item); child; child = Tree().GetNextSiblingItem(child)) {
        children.push_back(child);
    }
    for (HTREEITEM child : children) {
        PruneEmpty(child);
    }
}

void CImageUpdateHelper::DeleteSubtree(HTREEITEM item) {
    // Forgetting has to come before the deletion, as it reads the data and images of the items.
    ForgetItems(item);
    Tree().DeleteItem(item);
}

// Nothing keeps a handle of a deleted item: it may come back for another item.
void CImageUpdateHelper::ForgetItems(HTREEITEM item) {
    for (HTREEITEM child = Tree().GetChildItem(item); child; child = Tree().GetNextSiblingItem(child)) {
        ForgetItems(child);
    }
    // The local root has key 0 and stands in none of the maps, so its handle is cleared on its
    // own.
    if (item == m_localRoot) {
        m_localRoot = nullptr;
        return;
    }
    const uint32_t key = static_cast<uint32_t>(Tree().GetItemData(item));
    const int image = ItemImage(Tree(), item);
    if (IsCameraImage(image)) {
        const auto row = m_rows.find(key);
        // The handles are compared because the id may by now belong to a newer item, whose entry
        // must stay.
        if (row != m_rows.end() && row->second.item == item) {
            // The row itself stays: its held flag is still needed to close the connection and its
            // versions to judge an awaited result. The unsent request is dropped.
            row->second.item = nullptr;
            DropRequest(key);
        }
    } else if (image == kGroupImage) {
        const auto group = m_groupItems.find(key);
        if (group != m_groupItems.end() && group->second == item) {
            m_groupItems.erase(group);
        }
    } else {
        const auto server = m_serverItems.find(key);
        if (server != m_serverItems.end() && server->second == item) {
            m_serverItems.erase(server);
        }
    }
}

void CImageUpdateHelper::StartUpdate(uint32_t camera, const ImageUpdateParam& request) {
    ImageUpdateCameraRow* row = Listed(camera);
    if (!row || !Tree().GetCheck(row->item)) {
        return;
    }
    IServerKernelMan* servers = GetServerKernelMan();
    uint32_t top = GetCameraKernelMan()->GetParentServerFromCamera(camera);
    // Climbs to the topmost server above the camera, whose user name goes into the request; for a
    // camera on a sub-server that is not its direct parent.
    for (uint32_t parent = servers->GetParentServerFromServer(top); parent != 0;
         parent = servers->GetParentServerFromServer(parent)) {
        top = parent;
    }
    if (!row->held) {
        HoldCamera(camera);
    }
    ImageUpdateRequest& pending = m_pending[camera];
    // An earlier request for this camera may still wait here; its password is wiped before the new
    // one replaces it.
    WipeText(pending.param.ftpPassword);
    pending.number = m_requestNumber;
    pending.param = request;
    pending.param.user = servers->GetServerParam(top).user;
    // If the command connection is already up, the request goes out at once. Otherwise it waits in
    // m_pending until the sink calls the same method.
    OnCameraCommandConn(camera);
}

void CImageUpdateHelper::DropRequest(uint32_t camera) {
    const auto it = m_pending.find(camera);
    if (it != m_pending.end()) {
        WipeText(it->second.param.ftpPassword);
        m_pending.erase(it);
    }
}

void CImageUpdateHelper::HoldCamera(uint32_t camera) {
    // Each open is matched by one CloseMedia in ReleaseCamera, and the held flag records that it
    // is due. Callers test the flag first, so a camera is not opened twice.
    GetRealTimeInitMan()->OpenMedia(camera);
    m_rows[camera].held = true;
}

void CImageUpdateHelper::ReleaseCamera(uint32_t camera) {
    // The flag is cleared before closing, so a state change raised by the close finds nothing held
    // and queues no second release.
    m_rows[camera].held = false;
    GetRealTimeInitMan()->CloseMedia(camera);
}

// Queues a held camera for closing when its state is 2 to 9 or it can no longer be updated. While
// a result is awaited it stays open, as the version report that decides the result has yet to
// come. Closing waits for the timer, so it does not happen inside the camera's own callback.
void CImageUpdateHelper::CheckRelease(uint32_t camera) {
    ImageUpdateCameraRow* row = Listed(camera);
    if (!row) {
        return;
    }
    const uint32_t state = GetCameraKernelMan()->GetCameraState(camera);
    if (((state >= 2 && state <= 9) || !IsUpdatable(camera)) && row->held && m_awaited.count(camera) == 0) {
        m_releaseQueue.insert(camera);
        if (m_releaseTimer == 0) {
            m_releaseTimer = GetWindowTimerMan()->SetTimer(this, kReleaseTickMs);
        }
    }
}

void CImageUpdateHelper::AppendLog(uint32_t camera, const std::wstring& text, bool select) {
    const std::wstring line = GetNowTimeText() + L" " + GetCameraShowName(camera) + L" " + text;
    HTREEITEM item = m_logTree->InsertItem(line.c_str(), TVI_ROOT, TVI_LAST);
    if (select && item) {
        m_logTree->SelectItem(item);
    }
}

void CImageUpdateHelper::OnCameraCommandConn(uint32_t camera) {
    const auto pending = m_pending.find(camera);
    // Reached both from StartUpdate and from the sink, so each condition can fail: the camera may
    // have no item, no request or no connection yet.
    if (!Listed(camera) || pending == m_pending.end() || !GetCameraKernelMan()->HasCommandConn(camera)) {
        return;
    }
    const bool sent =
        GetCameraKernelMan()->UpdateImage(camera, pending->second.number, pending->second.param);
    // The request goes whether it was sent or not, so there is no retry and the password is wiped.
    // Another attempt needs a new StartUpdate.
    DropRequest(camera);
    AppendLog(camera, GetLangText(sent ? L"IDS_IMAGE_UPDATING" : L"IDS_UPDATEIMAGE_ERROR"), true);
}

void CImageUpdateHelper::OnCameraUpdateImage(uint32_t camera, const void*, uint32_t result) {
    if (Listed(camera)) {
        AppendLog(camera, GetUpdateImageResultText(result), true);
    }
    const auto row = m_rows.find(camera);
    // Result 0 means the camera took the image, not that the update is done. The versions known
    // now become the baseline for the next report; other results are only logged.
    if (result == 0 && row != m_rows.end()) {
        m_awaited[camera] = {row->second.firmwareVersion, row->second.bootloaderVersion,
                             row->second.updateTime};
    }
}

void CImageUpdateHelper::OnCameraGetImageVersion(uint32_t camera) {
    // The row is refreshed first, so that the comparison below sees the new versions. Without a
    // tree item nothing is refreshed, the values stay equal and no success is logged.
    RefreshVersion(camera);
    const auto awaited = m_awaited.find(camera);
    const auto row = m_rows.find(camera);
    if (awaited == m_awaited.end()) {
        return;
    }
    // Only the first report after the acceptance decides.
    const ImageUpdateBaseline before = awaited->second;
    // The baseline was copied above because erasing invalidates the iterator.
    m_awaited.erase(awaited);
    if (row == m_rows.end()) {
        return;
    }
    const ImageUpdateCameraRow& now = row->second;
    // A report with any value still 0 proves nothing and logs nothing. With all three known, one
    // difference is enough: the same versions with a new update time count as a success.
    const bool known = now.firmwareVersion != 0 && now.bootloaderVersion != 0 && now.updateTime != 0;
    const bool changed = now.firmwareVersion != before.firmwareVersion ||
                         now.bootloaderVersion != before.bootloaderVersion ||
                         now.updateTime != before.updateTime;
    if (known && changed) {
        AppendLog(camera, GetLangText(L"IDS_UPDATEIMAGE_SUCCESS"), false);
    }
}

void CImageUpdateHelper::OnCameraUpdateImageExInfo(uint32_t camera) {
    RefreshCamera(camera);
    CheckRelease(camera);
    // The local root may have lost its last camera; for a null root or without the filter this
    // does nothing.
    PruneEmpty(m_localRoot);
}

void CImageUpdateHelper::OnCameraStateChange(uint32_t camera) {
    OnCameraUpdateImageExInfo(camera);
    // Back online with a result awaited: ask for the versions again.
    if (GetCameraKernelMan()->GetCameraState(camera) == 1 && m_awaited.count(camera) != 0) {
        GetOnlineCmdKernelMan()->QueryImageVersion(camera);
    }
}

void CImageUpdateHelper::OnServerLogout(uint32_t server) {
    const auto it = m_serverItems.find(server);
    if (it != m_serverItems.end()) {
        // The handle is passed by value, since ForgetItems erases this very map entry.
        DeleteSubtree(it->second);
    }
}

void CImageUpdateHelper::OnServerSubLogout(uint32_t server) {
    OnServerLogout(server);
}

void CImageUpdateHelper::OnServerStateChange(uint32_t server) {
    SetServerStateImage(server);
}

void CImageUpdateHelper::OnGroupRemove(uint32_t group) {
    const auto it = m_groupItems.find(group);
    if (it != m_groupItems.end()) {
        DeleteSubtree(it->second);
    }
}

void CImageUpdateHelper::OnCameraRemove(uint32_t camera) {
    ImageUpdateCameraRow* row = Listed(camera);
    if (!row) {
        return;
    }
    // No success can be reported for a removed camera, so its baseline goes too.
    m_awaited.erase(camera);
    DeleteSubtree(row->item);
    PruneEmpty(m_localRoot);
}

void CImageUpdateHelper::OnVideoAppendCamera(uint32_t camera) {
    // Whether a camera is shown in a window affects only its image, not its check or versions.
    RefreshCameraImage(camera);
}

void CImageUpdateHelper::OnVideoRemoveCamera(uint32_t camera) {
    RefreshCameraImage(camera);
}

void CImageUpdateHelper::OnWindowTimer(uint32_t timerId) {
    if (timerId != m_releaseTimer) {
        return;
    }
    for (uint32_t camera : m_releaseQueue) {
        const auto row = m_rows.find(camera);
        // The camera may have been released or its row cleared since it was queued; closing it
        // again would break the pairing with OpenMedia.
        if (row == m_rows.end() || !row->second.held) {
            continue;
        }
        ReleaseCamera(camera);
        // With the filter on, a released camera also leaves the tree. Its row stays in m_rows, so
        // the iterator remains valid.
        if (m_validOnly && row->second.item) {
            DeleteSubtree(row->second.item);
        }
    }
    m_releaseQueue.clear();
    // The timer serves one batch and stops. Resetting the id to 0 lets CheckRelease start it for
    // the next one.
    GetWindowTimerMan()->KillTimer(m_releaseTimer);
    m_releaseTimer = 0;
}
