/*
 * Resolves a camera key to its item and forwards the question or command, turning an unknown key
 * into 0, false, null or an empty text. Searches by id or serial walk the server tree instead of
 * the key map, and parent and sibling questions go straight to that tree. Lists and addresses are
 * built in members of the manager, so their pointers stay good only until a later call refills the
 * same member. Adding and removing an item updates the map first and raises the event afterwards.
 */
#include "serverman/camera/CameraManage.h"

#include "base/TextConv.h"
#include "serverconn/CameraSerial.h"
#include "serverconn/ServerAddress.h"
#include "serverman/ServerManInstImp.h"

namespace ServerMan {

// Key 0 stands for no camera and gives null, as does a key that is not in the map.
ICameraItem* CCameraManage::Item(uint32_t key) {
    auto it = m_cameras.find(key);
    return key == 0 || it == m_cameras.end() ? nullptr : it->second;
}

// The getter is called through a member pointer, so the item's own override still answers. A
// result of 0 can mean an unknown key or a real 0.
uint32_t CCameraManage::Get(uint32_t key, uint32_t (ICameraItem::*getter)()) {
    ICameraItem* item = Item(key);
    return item == nullptr ? 0 : (item->*getter)();
}

CameraModel CCameraManage::ModelOf(uint32_t key) {
    CameraModel model;
    // For an unknown key the default-constructed model is returned, and the list and bound
    // functions then work on that instead of failing.
    if (ICameraItem* item = Item(key)) {
        model.type = item->GetCameraType();
        model.subType = item->GetCameraSubType();
        model.videoMode = item->GetVideoMode();
        model.serial = WideToAnsi(item->GetCameraSerial());
    }
    return model;
}

uint32_t CCameraManage::GetCameraCount() {
    // Counts what the tree holds, not the entries of m_cameras.
    return m_inst->GetServerManTree()->GetCameraCount();
}

// Searches depth first: the given server itself, then each child server with everything below it.
// The first match wins, so an id present under two servers yields the camera met first. Key 0 has
// no server of its own to ask and starts with the children the tree reports for 0.
uint32_t CCameraManage::GetCameraKeyFromIDEx(uint32_t cameraId, uint32_t serverKey) {
    if (cameraId == 0)
        return 0;
    if (serverKey != 0) {
        if (IServerItem* server = m_inst->GetServerItem(serverKey)) {
            if (uint32_t key = server->GetCameraKeyFromID(cameraId))
                return key;
        }
    }
    IServerManageEx* servers = m_inst->GetServerManage();
    // Bounded by the number of servers, so a broken sibling chain cannot loop.
    uint32_t steps = servers->GetServerCount() + 1;
    // The limit applies to one level only: with 3 servers, steps starts at 4 and at most 4
    // children are visited here, while each recursive call counts afresh.
    for (uint32_t child = servers->GetFirstChildServerFromServer(serverKey); child != 0 && steps-- > 0;
         child = servers->GetNextSibServer(child)) {
        if (uint32_t key = GetCameraKeyFromIDEx(cameraId, child))
            return key;
    }
    return 0;
}

uint32_t CCameraManage::GetCameraKeyFromSerialEx(const char* serial, uint32_t serverKey) {
    if (serial == nullptr)
        return 0;
    // The serial itself is not compared with any camera; it only supplies the id to search for,
    // and an id of 0 ends the search.
    uint32_t id = ServerConn::GetCameraIDFromSerial(serial);
    return id == 0 ? 0 : GetCameraKeyFromIDEx(id, serverKey);
}

uint32_t CCameraManage::GetParentServerFromCamera(uint32_t key) {
    return m_inst->GetServerManTree()->GetParentServerFromCamera(key);
}

uint32_t CCameraManage::GetTopServerFromCamera(uint32_t key) {
    IServerManTree* tree = m_inst->GetServerManTree();
    uint32_t parent = tree->GetParentServerFromCamera(key);
    if (parent == 0)
        return 0;
    uint32_t top = tree->GetTopServer(parent);
    // When the tree names no top server above the parent, the parent itself counts as the top.
    return top != 0 ? top : parent;
}

uint32_t CCameraManage::GetParentGroupFromCamera(uint32_t key) {
    return m_inst->GetServerManTree()->GetParentGroupFromCamera(key);
}

uint32_t CCameraManage::GetNextSibCamera(uint32_t key) {
    return m_inst->GetServerManTree()->GetNextSibCamera(key);
}
uint32_t CCameraManage::GetPrevSibCamera(uint32_t key) {
    return m_inst->GetServerManTree()->GetPrevSibCamera(key);
}

const wchar_t* CCameraManage::GetCameraName(uint32_t key) {
    ICameraItem* item = Item(key);
    const wchar_t* name = item == nullptr ? nullptr : item->GetCameraName();
    // Callers get the member's empty text instead of null, so the result can be used as a string
    // without a check.
    return name == nullptr ? m_emptyText.c_str() : name;
}

const wchar_t* CCameraManage::GetCameraSerial(uint32_t key) {
    ICameraItem* item = Item(key);
    const wchar_t* serial = item == nullptr ? nullptr : item->GetCameraSerial();
    return serial == nullptr ? m_emptyText.c_str() : serial;
}

bool CCameraManage::SetQuality(uint32_t key, CameraQuality quality) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->SetQuality(quality);
}

const CameraQuality* CCameraManage::GetQuality(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetQuality();
}

const CameraQuality* CCameraManage::GetRecordQuality(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetRecordQuality();
}

bool CCameraManage::RefreshQuality(uint32_t key) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->RefreshQuality();
}

bool CCameraManage::RefreshRecordQuality(uint32_t key) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->RefreshRecordQuality();
}

// Moves the values into the given buffer and points the list at them. The previous contents of
// that buffer are replaced, so a list fetched earlier from the same pair now shows the new
// camera's values, or its old values pointer dangles if the caller copied the struct.
const CountedList* CCameraManage::StoreList(std::vector<uint32_t>& buffer, CountedList& list,
                                            std::vector<uint32_t> values) {
    buffer = std::move(values);
    // Size and pointer are taken after the move, from the vector that stays alive in the manager.
    list = {static_cast<uint32_t>(buffer.size()), buffer.data()};
    return &list;
}

const CountedList* CCameraManage::GetRESList(uint32_t key) {
    return StoreList(m_resValues, m_resList, ResolutionList(ModelOf(key)));
}

uint32_t CCameraManage::GetValidRES(uint32_t key, uint32_t resolution) {
    return NormaliseResolution(ModelOf(key), resolution);
}

uint32_t CCameraManage::GetRESName(uint32_t key, uint32_t resolution) {
    return ResolutionName(ModelOf(key), resolution);
}

uint32_t CCameraManage::ConvertRES(uint32_t key, uint32_t resolution) {
    return ConvertResolution(ModelOf(key), resolution);
}

const CountedList* CCameraManage::GetFrameRateList(uint32_t key) {
    return StoreList(m_rateValues, m_rateList, FrameRateList(ModelOf(key)));
}

uint32_t CCameraManage::GetValidFrameRate(uint32_t key, uint32_t frameRate) {
    return NormaliseFrameRate(ModelOf(key), frameRate, 0, false);
}

uint32_t CCameraManage::GetBitrateUpper(uint32_t key, uint32_t resolution, uint32_t frameRate) {
    return BitrateUpper(ModelOf(key), resolution, frameRate);
}

uint32_t CCameraManage::GetBitrateLower(uint32_t key, uint32_t resolution, uint32_t frameRate) {
    return BitrateLower(ModelOf(key), resolution, frameRate);
}

bool CCameraManage::UpdateImage(uint32_t key, uint32_t option, const ImageUpdateParam* param) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->UpdateImage(option, param);
}

bool CCameraManage::RefreshMSExInfo(uint32_t key) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->RefreshMSExInfo();
}

bool CCameraManage::HasCommandConn(uint32_t key) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->HasCommandConn();
}

bool CCameraManage::IsMediaConnected(uint32_t key) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->IsMediaConnected();
}

const ServerConnAddress* CCameraManage::GetCommandPeerAddress(uint32_t key) {
    ICameraItem* item = Item(key);
    // Null has two causes here: an unknown key, or an item that has no address to report.
    return item == nullptr ? nullptr : ToCameraAddressInfo(item->GetCommandPeerAddress());
}

const ServerConnAddress* CCameraManage::GetCommandLocalAddress(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? nullptr : ToCameraAddressInfo(item->GetCommandLocalAddress());
}

const ServerConnAddress* CCameraManage::GetMediaPeerAddress(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? nullptr : ToCameraAddressInfo(item->GetMediaPeerAddress());
}

const ServerConnAddress* CCameraManage::GetMediaLocalAddress(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? nullptr : ToCameraAddressInfo(item->GetMediaLocalAddress());
}

int32_t CCameraManage::GetServerConnectKind(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? 0 : item->GetServerConnectKind();
}

const ServerAddressInfo* CCameraManage::GetServerAddress(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetServerAddress();
}

const ConnServerParam* CCameraManage::GetConnServerParam(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetConnServerParam();
}

bool CCameraManage::GetValueLimit(uint32_t key, uint32_t* value, uint32_t* maximum) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->GetValueLimit(value, maximum);
}

bool CCameraManage::RefreshDebugInfo(uint32_t key) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->RefreshDebugInfo();
}

const char* CCameraManage::GetCameraDebugInfo(uint32_t key) {
    ICameraItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetCameraDebugInfo();
}

void CCameraManage::AddCameraItem(ICameraItem* item) {
    if (item == nullptr)
        return;
    // The entry goes in before the event, so a listener can already look the camera up by its key.
    // An item stored earlier under the same key is replaced in the map but not deleted.
    m_cameras[item->GetCameraKey()] = item;
    m_observable.OnCameraAppend(item->GetCameraKey());
}

ICameraItem* CCameraManage::GetCameraItem(uint32_t key) {
    return Item(key);
}

const ServerConnAddress* CCameraManage::ToCameraAddressInfo(const ServerConn::ConnAddressInfo* info) {
    if (info == nullptr)
        return nullptr;
    // The wide text is kept in a member because m_address holds just a pointer into it; it has to
    // be assigned before c_str() is taken.
    m_addressText = AnsiToWide(info->address);
    m_address = {m_addressText.c_str(), info->port, info->linkKind};
    return &m_address;
}

bool CCameraManage::SetCameraName(uint32_t key, const wchar_t* name) {
    ICameraItem* item = Item(key);
    return item != nullptr && item->SetCameraName(name, 1);
}

void CCameraManage::OnCameraRemove(uint32_t key) {
    // Erased before the event, so a listener no longer finds the item by this key. Only the
    // pointer is dropped; the item is not deleted here.
    m_cameras.erase(key);
    m_observable.OnCameraRemove(key);
}

}  // namespace ServerMan
