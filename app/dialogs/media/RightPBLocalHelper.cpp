/*
 * Keeps a tree of local recording cameras in step with the local camera manager and turns tree
 * commands into opened and closed video windows. Camera events go through AddCamera and
 * RemoveCamera, which change the tree item and m_localCameras together, so the map tells the other
 * methods whether a camera is listed and where. The sinks are registered from construction to
 * destruction, but cameras are accepted only once Init has created the root. The bulk commands
 * walk the manager's list rather than the tree. Icons depend on the play mode and the video
 * windows, so they are recomputed on window events and by RefreshCameraImages.
 */
#include "app/dialogs/media/RightPBLocalHelper.h"

#include "app/core/DisplayNames.h"
#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/media/CameraTreeCore.h"
#include "app/dialogs/media/RecordManagers.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangText.h"
#include "platform/ui/imagelist.h"

namespace {

constexpr int kLocalPlayMode = 4;
// Bounds the list walk, so a chain of next links that loops back on itself can't hang the caller.
constexpr int kRightPBLocalHelperWalkLimit = 100000;

// Constructor and destructor share this list, so a sink added here is both registered and
// unregistered. The casts select the base that fits the manager's sink type.
template <class Register>
void ForEachLocalSink(CRightPBLocalHelper* self, Register reg) {
    ICameraLocalMan* cameras = GetCameraLocalMan();
    reg(cameras, static_cast<ICameraLocalAppendSink*>(self));
    reg(cameras, static_cast<ICameraLocalRemoveSink*>(self));
    reg(cameras, static_cast<ICameraLocalRenameSink*>(self));
    reg(GetActiveCameraMan(), static_cast<IActiveCameraSink*>(self));
    reg(GetVideoCameraMan(), static_cast<IVideoAppendCameraSink*>(self));
    reg(GetVideoCameraMan(), static_cast<IVideoRemoveCameraSink*>(self));
}

template <class Visit>
void ForEachLocalCamera(Visit visit) {
    ICameraLocalMan* cameras = GetCameraLocalMan();
    int steps = 0;
    for (uint32_t c = cameras->GetFirstLocalCamera(); c && steps < kRightPBLocalHelperWalkLimit; ++steps) {
        // The successor is read before the visit, so the walk doesn't depend on c still being
        // listed after visit has opened or closed its window.
        const uint32_t next = cameras->GetNextLocalCamera(c);
        visit(c);
        c = next;
    }
}

bool IsLocalPlayback() {
    return GetPlayModeMan()->GetPlayMode() == kLocalPlayMode;
}

}  // namespace

CRightPBLocalHelper::CRightPBLocalHelper(CTreeCtrl* tree) : m_tree(tree) {
    ForEachLocalSink(this, [](auto* manager, auto* sink) { zelk::RegisterSink(manager, sink); });
}

CRightPBLocalHelper::~CRightPBLocalHelper() {
    ForEachLocalSink(this, [](auto* manager, auto* sink) { zelk::UnregisterSink(manager, sink); });
}

void CRightPBLocalHelper::Init() {
    m_tree->SetImageList(CImageList::FromHandle(GetTelvaneMan()->GetImageList()), TVSIL_NORMAL);
    m_root =
        m_tree->InsertItem(GetLangText(L"IDS_PBLOCAL").c_str(), kImageGroup, kImageGroup, TVI_ROOT, TVI_LAST);
    m_tree->SelectItem(m_root);
    // A tree view item without children can't be expanded, so the root gets a temporary child for
    // the time of the Expand call.
    const HTREEITEM child = m_tree->InsertItem(L"", kImageExpander, kImageExpander, m_root, TVI_LAST);
    m_tree->Expand(m_root, TVE_EXPAND);
    m_tree->DeleteItem(child);
    ShowWhereSearched();
}

// While no camera is listed, one plain line under the root says which folders were searched.
void CRightPBLocalHelper::ShowWhereSearched() {
    if (!m_root) {
        return;
    }
    // Callers change m_localCameras first, then call this. The handle is cleared after the
    // deletion so that a later call inserts a new line instead of writing to a deleted item.
    if (!m_localCameras.empty()) {
        if (m_whereSearched) {
            m_tree->DeleteItem(m_whereSearched);
            m_whereSearched = nullptr;
        }
        return;
    }
    IPlaybackLocalMan* records = GetPlaybackLocalMan();
    const std::wstring text =
        NoRecordingsText(records ? records->GetRecordPaths() : std::vector<std::wstring>());
    if (m_whereSearched) {
        m_tree->SetItemText(m_whereSearched, text.c_str());
    } else {
        m_whereSearched = m_tree->InsertItem(text.c_str(), m_root, TVI_LAST);
        m_tree->Expand(m_root, TVE_EXPAND);
    }
}

HTREEITEM CRightPBLocalHelper::FindCameraItem(uint32_t camera) const {
    const auto it = m_localCameras.find(camera);
    return it == m_localCameras.end() ? nullptr : it->second;
}

// Gives -1 for a null item or a failed query, so callers can pass the result of a lookup or
// selection unchecked.
static int ImageOf(const CTreeCtrl* tree, HTREEITEM item) {
    int image = -1;
    int selected = -1;
    return item && tree->GetItemImage(item, image, selected) ? image : -1;
}

// The icon doubles as the item's type mark. A further camera icon must be added here too, or
// GetSelectedCamera would return 0 for items that carry it.
bool CRightPBLocalHelper::IsCameraItem(HTREEITEM item) const {
    const int image = ImageOf(m_tree, item);
    return image == kImageCamera || image == kImageCameraShown;
}

bool CRightPBLocalHelper::IsRootItem(HTREEITEM item) const {
    return ImageOf(m_tree, item) == kImageGroup;
}

uint32_t CRightPBLocalHelper::GetSelectedCamera() const {
    const HTREEITEM item = m_tree->GetSelectedItem();
    return IsCameraItem(item) ? uint32_t(m_tree->GetItemData(item)) : 0;
}

void CRightPBLocalHelper::AddCamera(uint32_t camera) {
    // Without a root there is nothing to insert under. A repeated append would create a second
    // item, and its handle would replace the first one in the map.
    if (!m_root || m_localCameras.count(camera)) {
        return;
    }
    // If the manager's order is 3, 5, 8 and the tree holds 3 and 8, adding 5 finds the item of 3
    // and goes right below it. A camera whose predecessor has no item goes to the top.
    const HTREEITEM previous = FindCameraItem(GetCameraLocalMan()->GetPreviousLocalCamera(camera));
    const HTREEITEM item =
        m_tree->InsertItem(L"", kImageCamera, kImageCamera, m_root, previous ? previous : TVI_FIRST);
    if (!item) {
        return;
    }
    m_tree->SetItemData(item, camera);
    // The entry must exist before the text and image updates, which find the item through the map,
    // and before ShowWhereSearched, which tests whether the map is empty.
    m_localCameras[camera] = item;
    UpdateCameraText(camera);
    UpdateCameraImage(camera);
    ShowWhereSearched();
}

void CRightPBLocalHelper::RemoveCamera(uint32_t camera) {
    const auto it = m_localCameras.find(camera);
    if (it == m_localCameras.end()) {
        return;
    }
    m_tree->DeleteItem(it->second);
    m_localCameras.erase(it);
    ShowWhereSearched();
}

void CRightPBLocalHelper::UpdateCameraText(uint32_t camera) {
    if (const HTREEITEM item = FindCameraItem(camera)) {
        m_tree->SetItemText(item, GetLocalCameraShowName(camera).c_str());
    }
}

int CRightPBLocalHelper::GetCameraImage(uint32_t camera) const {
    // Outside local playback a camera counts as not shown, even if GetIndex finds a window for it.
    return IsLocalPlayback() && GetVideoCameraMan()->GetIndex(camera) >= 0 ? kImageCameraShown : kImageCamera;
}

void CRightPBLocalHelper::UpdateCameraImage(uint32_t camera) {
    const HTREEITEM item = FindCameraItem(camera);
    const int image = GetCameraImage(camera);
    if (item && ImageOf(m_tree, item) != image) {
        m_tree->SetItemImage(item, image, image);
    }
}

void CRightPBLocalHelper::RefreshCameraImages() {
    for (const auto& [camera, item] : m_localCameras) {
        UpdateCameraImage(camera);
    }
}

// With unlimited false the call uses up one unit of m_openBudget, also when the camera already has
// a window and is just refreshed. At 0 it returns before opening or activating anything.
void CRightPBLocalHelper::PlayCamera(uint32_t camera, bool unlimited, bool freeWindow) {
    if (!m_localCameras.count(camera)) {
        return;
    }
    if (!unlimited) {
        if (m_openBudget == 0) {
            return;
        }
        --m_openBudget;
    }
    if (GetVideoCameraMan()->GetIndex(camera) < 0) {
        OpenPBLocalCameraInWindow(camera, -1, freeWindow, false);
    } else {
        GetVideoCameraMan()->RefreshCamera(camera);
    }
    ActivateCameraWindow(camera);
}

void CRightPBLocalHelper::PlayAll() {
    // With a layout value of 4 and six listed cameras, the first four use up the budget and the
    // last two calls return early.
    m_openBudget = GetLayoutMan()->GetLayout();
    ForEachLocalCamera([this](uint32_t c) { PlayCamera(c, false, true); });
}

// Unlike PlayCamera, this ignores m_openBudget, so AppendAll is not held to the layout's number.
void CRightPBLocalHelper::AppendCamera(uint32_t camera) {
    if (!m_localCameras.count(camera)) {
        return;
    }
    if (GetVideoCameraMan()->GetIndex(camera) < 0) {
        OpenPBLocalCameraInFreeWindow(camera, false);
    } else {
        GetVideoCameraMan()->RefreshCamera(camera);
    }
    ActivateCameraWindow(camera);
}

void CRightPBLocalHelper::AppendAll() {
    ForEachLocalCamera([this](uint32_t c) { AppendCamera(c); });
}

void CRightPBLocalHelper::CloseCamera(uint32_t camera) {
    // The member hides the free function of the same name, so the call below needs the :: to avoid
    // calling itself.
    if (GetVideoCameraMan()->GetIndex(camera) >= 0) {
        ::CloseCamera(camera, false, false);
    }
}

void CRightPBLocalHelper::CloseAll() {
    ForEachLocalCamera([this](uint32_t c) { CloseCamera(c); });
}

void CRightPBLocalHelper::Refresh() {
    GetPlaybackLocalMan()->RefreshRecords();
}

void CRightPBLocalHelper::OnCameraLocalAppend(uint32_t camera) {
    AddCamera(camera);
}
void CRightPBLocalHelper::OnCameraLocalRemove(uint32_t camera) {
    RemoveCamera(camera);
}
void CRightPBLocalHelper::OnCameraLocalRename(uint32_t camera) {
    // The item is rebuilt rather than relabelled, so AddCamera also looks up its place in the list
    // again.
    RemoveCamera(camera);
    AddCamera(camera);
}

void CRightPBLocalHelper::OnActiveCamera() {
    if (!IsLocalPlayback()) {
        return;
    }
    if (const uint32_t camera = GetActiveCameraMan()->GetActiveCamera()) {
        // A camera without an item gives null here, which clears the tree's selection. With no
        // active camera the selection stays as it is.
        m_tree->SelectItem(FindCameraItem(camera));
    }
}

void CRightPBLocalHelper::OnVideoAppendCamera(uint32_t camera) {
    if (IsLocalPlayback()) {
        UpdateCameraImage(camera);
    }
}
void CRightPBLocalHelper::OnVideoRemoveCamera(uint32_t camera) {
    OnVideoAppendCamera(camera);
}
