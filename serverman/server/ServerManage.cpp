/*
 * Keeps the servers of one facade and answers for them by key. m_top owns the servers made by a
 * login, while m_all finds these and the sub-servers through bare pointers. Refreshes, password
 * changes and the two flag queries look in m_top, so they refuse a sub-server's key; most other
 * queries look in m_all and accept both. Child and sibling questions go to the tree. Sub-servers
 * enter through AddSubServer and leave through OnServerSubLogout, and the parser's results come
 * back through OnServerParsed.
 */
#include "serverman/server/ServerManage.h"

#include "base/TextConv.h"
#include "serverconn/ServerAddress.h"
#include "serverman/ServerManInstImp.h"
#include "serverman/server/ServerParser.h"
#include "serverman/server/TopServerItem.h"

namespace ServerMan {

CServerManage::CServerManage(CServerManInst* inst) : m_inst(inst) {
    m_parser = std::make_unique<CServerParserManage>(this);
}

CServerManage::~CServerManage() {
    // Must come before the parser goes, because the top items were given a pointer to it.
    Logout(0);
    m_parser.reset();
}

bool CServerManage::SetDDNSURL(const wchar_t* prefix) {
    return m_parser->SetDDNSURL(prefix);
}
const wchar_t* CServerManage::GetDDNSURL() {
    return m_parser->GetDDNSURL().c_str();
}

uint32_t CServerManage::LoginByTypeEx(const ServerLoginParam* param, int32_t type, uint32_t flags,
                                      uint32_t count, const uint32_t* cameraIds) {
    // Type 0 or 3, for example, is refused before a key is used up. A return of 0 means that no
    // login was made.
    if (type != kServerTypeProbe && type != kServerTypeMedia && type != kServerTypeDirectory)
        return 0;
    uint32_t key = m_inst->NewServerKey(kNoItemId);
    if (key == 0 || m_inst->GetServerItem(key) != nullptr)
        return 0;
    // Stands in for a null parameter. It lives only until this method returns, so the item cannot
    // keep its address.
    ServerLoginParam empty;
    // Bit 0x8 is added to whatever the caller passes, so GetFlagBit3 holds for every server that
    // is logged in here.
    auto item =
        std::make_unique<CTopServerItem>(m_parser.get(), m_inst, key, kNoItemId, type, L"", L"", kServerNone,
                                         param == nullptr ? &empty : param, flags | 0x8, count, cameraIds);
    // Both maps know the item before the tree does, so a lookup by this key works as soon as the
    // tree has the node.
    m_all[key] = item.get();
    m_top[key] = std::move(item);
    m_inst->GetServerManTree()->AddServer(key, 0);
    return key;
}

bool CServerManage::Logout(uint32_t key) {
    if (key == 0) {
        // Each round erases the first entry, so the loop starts again from begin() instead of
        // stepping an iterator that is no longer valid. Keys are never 0, so the inner call cannot
        // come back to this branch.
        while (!m_top.empty())
            Logout(m_top.begin()->first);
        return true;
    }
    auto it = m_top.find(key);
    if (it == m_top.end())
        return false;
    // Destroying the item removes everything below it, with its events.
    std::unique_ptr<CTopServerItem> item = std::move(it->second);
    // While the destructor runs, the m_top entry is still there but holds null. Top then answers
    // null, so commands for this key are refused. The entries go only after the item and its tree
    // node.
    item.reset();
    m_inst->GetServerManTree()->RemoveServer(key);
    m_all.erase(key);
    m_top.erase(key);
    return true;
}

IServerItem* CServerManage::Item(uint32_t key) {
    auto it = m_all.find(key);
    // Key 0 never names a server, so callers get the same null as for an unknown key.
    return key == 0 || it == m_all.end() ? nullptr : it->second;
}

CTopServerItem* CServerManage::Top(uint32_t key) {
    auto it = m_top.find(key);
    return it == m_top.end() ? nullptr : it->second.get();
}

bool CServerManage::GetServerFlagBit1(uint32_t key) {
    CTopServerItem* item = Top(key);
    return item != nullptr && item->GetFlagBit1();
}

bool CServerManage::GetServerFlagBit0(uint32_t key) {
    CTopServerItem* item = Top(key);
    return item != nullptr && item->GetFlagBit0();
}

bool CServerManage::RefreshServer(uint32_t key) {
    if (key == 0) {
        for (auto& [k, item] : m_top)
            item->Refresh();
        return true;
    }
    CTopServerItem* item = Top(key);
    // True says that the server exists, not that the refresh worked; the item's own answer is
    // dropped. The camera refreshes below do the same.
    return item != nullptr && (item->Refresh(), true);
}

bool CServerManage::RefreshCameraExInfo(uint32_t key, uint32_t cameraKey) {
    CTopServerItem* item = Top(key);
    return item != nullptr && (item->RefreshCameraExInfo(cameraKey), true);
}

bool CServerManage::RefreshAllCameraExInfo(uint32_t key) {
    if (key == 0) {
        for (auto& [k, item] : m_top)
            item->RefreshAllCameraExInfo();
        return true;
    }
    CTopServerItem* item = Top(key);
    return item != nullptr && (item->RefreshAllCameraExInfo(), true);
}

bool CServerManage::SetServerPassword(uint32_t key, const wchar_t* password) {
    CTopServerItem* item = Top(key);
    // Here the item's own answer counts, so false can mean an unknown key or a refused password.
    return item != nullptr && item->SetPassword(password);
}

uint32_t CServerManage::GetServerCount() {
    return m_inst->GetServerManTree()->GetServerCount();
}

uint32_t CServerManage::GetServerParentKey(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? 0 : item->GetParentKey();
}

const wchar_t* CServerManage::GetServerSecondName(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetSecondName();
}

uint32_t CServerManage::GetParentServerFromServer(uint32_t key) {
    return m_inst->GetServerManTree()->GetParentServerFromServer(key);
}

uint32_t CServerManage::GetTopServer(uint32_t key) {
    IServerManTree* tree = m_inst->GetServerManTree();
    // A server without a parent gets 0, not its own key. If the tree names nothing above the
    // parent, the parent is the top: with 2 under 1, and 0 as the tree's answer for 1, asking for
    // 2 gives 1.
    uint32_t parent = tree->GetParentServerFromServer(key);
    if (parent == 0)
        return 0;
    uint32_t top = tree->GetTopServer(parent);
    return top != 0 ? top : parent;
}

uint32_t CServerManage::GetFirstChildServerFromServer(uint32_t key) {
    return m_inst->GetServerManTree()->GetFirstChildServerFromServer(key);
}

uint32_t CServerManage::GetNextSibServer(uint32_t key) {
    return m_inst->GetServerManTree()->GetNextSibServer(key);
}
uint32_t CServerManage::GetPrevSibServer(uint32_t key) {
    return m_inst->GetServerManTree()->GetPrevSibServer(key);
}

uint32_t CServerManage::GetFirstChildGroupFromServer(uint32_t key) {
    return m_inst->GetServerManTree()->GetFirstChildGroupFromServer(key);
}

uint32_t CServerManage::GetFirstChildCameraFromServer(uint32_t key) {
    return m_inst->GetServerManTree()->GetFirstChildCameraFromServer(key);
}

int32_t CServerManage::GetServerType(uint32_t key) {
    IServerItem* item = Item(key);
    // 0 is none of the login types, so it marks an unknown key without doubt.
    return item == nullptr ? 0 : item->GetServerType();
}

int32_t CServerManage::GetServerState(uint32_t key) {
    IServerItem* item = Item(key);
    // For an unknown key this is the same value as kServerNone, so the state alone does not prove
    // that the server exists.
    return item == nullptr ? 0 : item->GetServerState();
}

const ServerLoginParam* CServerManage::GetServerParam(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetServerParam();
}

bool CServerManage::IsServerCameraListReceived(uint32_t key) {
    IServerItem* item = Item(key);
    return item != nullptr && item->IsCameraListReceived();
}

bool CServerManage::SetServerName(uint32_t key, const wchar_t* name) {
    IServerItem* item = Item(key);
    // Passes the name as not explicit, so it cannot replace an explicit one. The result is true
    // even then.
    return item != nullptr && (item->SetServerName(name, false), true);
}

const wchar_t* CServerManage::GetServerName(uint32_t key) {
    IServerItem* item = Item(key);
    const wchar_t* name = item == nullptr ? nullptr : item->GetServerName();
    // Callers never get null: an unknown key yields an empty text that lives as long as this
    // object.
    return name == nullptr ? m_emptyName.c_str() : name;
}

const ServerVersionInfo* CServerManage::GetServerVersionInfo(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetVersionInfo();
}

const ServerConnAddress* CServerManage::ConvertAddress(const ServerConn::ConnAddressInfo* info) {
    if (info == nullptr)
        return nullptr;
    // The result points into two members that are used again by each conversion. Asking for the
    // local address after the peer address overwrites the first answer, so a caller who needs both
    // has to copy.
    m_addressText = AnsiToWide(info->address);
    m_address = {m_addressText.c_str(), info->port, info->linkKind};
    return &m_address;
}

const ServerConnAddress* CServerManage::GetServerPeerAddress(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : ConvertAddress(item->GetPeerAddress());
}

const ServerConnAddress* CServerManage::GetServerLocalAddress(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : ConvertAddress(item->GetLocalAddress());
}

int32_t CServerManage::GetServerConnectKind(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? 0 : item->GetConnectKind();
}

const ServerAddressInfo* CServerManage::GetServerAddress(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetServerAddress();
}

const ConnServerParam* CServerManage::GetServerConnServerParam(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetConnServerParam();
}

const SMSCheckInfo* CServerManage::GetServerSMSCheckInfo(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetSMSCheckInfo();
}

bool CServerManage::AnswerServerSMSCheck(uint32_t key, bool accept) {
    IServerItem* item = Item(key);
    // False covers both an unknown key and a server that has no check to answer.
    return item != nullptr && item->AnswerSMSCheck(accept);
}

const LoginFlagInfo* CServerManage::GetServerLoginFlagInfo(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetLoginFlagInfo();
}

const ServerFlagInfo* CServerManage::GetServerFlagInfo(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetServerFlagInfo();
}

bool CServerManage::RequestServerDeviceInfo(uint32_t key) {
    IServerItem* item = Item(key);
    return item != nullptr && item->RequestDeviceInfo();
}

const ServerDeviceInfo* CServerManage::GetServerDeviceInfo(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? nullptr : item->GetDeviceInfo();
}

int32_t CServerManage::GetServerMSServerType(uint32_t key) {
    IServerItem* item = Item(key);
    return item == nullptr ? 0 : item->GetMSServerType();
}

void CServerManage::AddSubServer(IServerItem* item) {
    if (item == nullptr)
        return;
    // Stored before the event, so an observer can already query the new key. The pointer is
    // borrowed: the owner has to report the logout before the item becomes invalid.
    m_all[item->GetServerKey()] = item;
    m_observable.OnServerSubLogin(item->GetServerKey());
}

IServerItem* CServerManage::GetServerItem(uint32_t key) {
    return Item(key);
}

void CServerManage::OnServerSubLogout(uint32_t key) {
    // The key is gone before observers hear of it, so a query made from the event finds nothing
    // instead of an item that is about to end.
    m_all.erase(key);
    m_observable.OnServerSubLogout(key);
}

void CServerManage::OnServerParsed(uint32_t key, bool success, const std::wstring& address, uint16_t port) {
    // A result may come after its server was logged out; Top then finds nothing and the result is
    // dropped.
    if (CTopServerItem* item = Top(key))
        item->OnParsed(success, address, port);
}

}  // namespace ServerMan
