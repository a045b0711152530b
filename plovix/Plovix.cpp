#include "plovix/Plovix.h"

#include <cwctype>
#include <iomanip>
#include <sstream>

#include "app/util/VersionInfo.h"
#include "platform/codepage.h"
#include "plovix/ControlUtil.h"
#include "plovix/LanguageMan.h"
#include "platform/dynlib.h"
#include "platform/thread.h"
#include "platform/trace.h"
#include "plovix/PlovixIds.h"
#include "plovix/PlovixMan.h"
#include "serverconn/DServerResponses.h"
#include "serverconn/Login.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/group/GroupManage.h"
#include "serverman/server/ServerManage.h"

namespace plovix {

namespace {

// The page's own message to the control window: answered 0, nothing else.
constexpr UINT kAppMessage = WM_APP + 1000;
// The control's miscellaneous status bits as registered.
constexpr DWORD kMiscStatus = 131473;
// Bounds walks over the tree's siblings.
constexpr int kMaxServers = 100000;
// Login through port 80 where a server asks for it; not on the LAN.
constexpr uint32_t kLoginFlags = 1;

CPlovix* Self(void* object) {
    return static_cast<CPlovix*>(object);
}

std::wstring Text(BSTR text) {
    return std::wstring(text ? text : L"", SysStringLen(text));
}

BSTR NewText(const wchar_t* text) {
    return SysAllocString(text ? text : L"");
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

void Wipe(std::wstring& text) {
    ServerConn::WipeSecret(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// The tree's managers of the control; null outside the window's life.
IServerKernelMan* Kernel(CPlovix* control) {
    return control->Man() ? control->Man()->GetServerKernelMan() : nullptr;
}

// A getter that answers a key (or number) from a key, through the tree.
using KeyQuery = uint32_t (*)(IServerKernelMan& kernel, uint32_t key);
template <KeyQuery Query>
HRESULT KeyToLong(void* object, VARIANT* args, VARIANT* result) {
    result->vt = VT_I4;
    IServerKernelMan* kernel = Kernel(Self(object));
    result->lVal = kernel ? static_cast<LONG>(Query(*kernel, static_cast<uint32_t>(args[0].lVal))) : 0;
    return S_OK;
}

// A getter that answers a text from a key; a missing text is the empty one.
using TextQuery = const wchar_t* (*)(IServerKernelMan& kernel, uint32_t key);
template <TextQuery Query>
HRESULT KeyToText(void* object, VARIANT* args, VARIANT* result) {
    IServerKernelMan* kernel = Kernel(Self(object));
    result->vt = VT_BSTR;
    result->bstrVal = NewText(kernel ? Query(*kernel, static_cast<uint32_t>(args[0].lVal)) : nullptr);
    return result->bstrVal ? S_OK : E_OUTOFMEMORY;
}

// The tree's answers the getters hand back, each for one key.
uint32_t TreeGetFirstChildServerFromServer(IServerKernelMan& k, uint32_t key) {
    return k.GetServerManage()->GetFirstChildServerFromServer(key);
}

uint32_t TreeGetNextSibServer(IServerKernelMan& k, uint32_t key) {
    return k.GetServerManage()->GetNextSibServer(key);
}

uint32_t TreeGetFirstChildGroupFromServer(IServerKernelMan& k, uint32_t key) {
    return k.GetServerManage()->GetFirstChildGroupFromServer(key);
}

uint32_t TreeGetFirstChildGroupFromGroup(IServerKernelMan& k, uint32_t key) {
    return k.GetGroupManage()->GetFirstChildGroupFromGroup(key);
}

uint32_t TreeGetNextSibGroup(IServerKernelMan& k, uint32_t key) {
    return k.GetGroupManage()->GetNextSibGroup(key);
}

uint32_t TreeGetFirstChildCameraFromGroup(IServerKernelMan& k, uint32_t key) {
    return k.GetGroupManage()->GetFirstChildCameraFromGroup(key);
}

uint32_t TreeGetNextSibCamera(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetNextSibCamera(key);
}

uint32_t TreeGetParentServerFromGroup(IServerKernelMan& k, uint32_t key) {
    return k.GetGroupManage()->GetParentServerFromGroup(key);
}

uint32_t TreeGetParentGroupFromCamera(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetParentGroupFromCamera(key);
}

uint32_t TreeGetParentServerFromServer(IServerKernelMan& k, uint32_t key) {
    return k.GetServerManage()->GetParentServerFromServer(key);
}

uint32_t TreeGetParentGroupFromGroup(IServerKernelMan& k, uint32_t key) {
    return k.GetGroupManage()->GetParentGroupFromGroup(key);
}

const wchar_t* TreeGetServerName(IServerKernelMan& k, uint32_t key) {
    return k.GetServerManage()->GetServerName(key);
}

uint32_t TreeGetServerType(IServerKernelMan& k, uint32_t key) {
    return static_cast<uint32_t>(k.GetServerManage()->GetServerType(key));
}

uint32_t TreeGetServerState(IServerKernelMan& k, uint32_t key) {
    return static_cast<uint32_t>(k.GetServerManage()->GetServerState(key));
}

const wchar_t* TreeGetGroupName(IServerKernelMan& k, uint32_t key) {
    return k.GetGroupManage()->GetGroupName(key);
}

const wchar_t* TreeGetCameraSerial(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetCameraSerial(key);
}

const wchar_t* TreeGetCameraName(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetCameraName(key);
}

uint32_t TreeGetCameraType(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetCameraType(key);
}

uint32_t TreeGetCameraState(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetCameraState(key);
}

uint32_t TreeGetCameraExInfo(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetCameraExInfo(key);
}

uint32_t TreeGetGroupType(IServerKernelMan& k, uint32_t key) {
    return static_cast<uint32_t>(k.GetGroupManage()->GetGroupType(key));
}

uint32_t TreeGetCameraMSExInfo(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetCameraMSExInfo(key);
}

uint32_t TreeRefreshServer(IServerKernelMan& k, uint32_t key) {
    return static_cast<uint32_t>(k.GetServerManage()->RefreshServer(key));
}

uint32_t TreeGetFirstChildCameraFromServer(IServerKernelMan& k, uint32_t key) {
    return k.GetServerManage()->GetFirstChildCameraFromServer(key);
}

uint32_t TreeGetParentServerFromCamera(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetParentServerFromCamera(key);
}

uint32_t TreeGetMediaState(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetMediaState(key);
}

uint32_t TreeGetCameraID(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetCameraID(key);
}

uint32_t TreeGetCameraPriExInfo(IServerKernelMan& k, uint32_t key) {
    return k.GetCameraManage()->GetCameraPriExInfo(key);
}

// A camera key by serial below a server (0: any server).
uint32_t CameraBySerial(IServerKernelMan& kernel, BSTR serial, uint32_t server) {
    return kernel.GetCameraManage()->GetCameraKeyFromSerialEx(zplat::WideToUtf8(Text(serial)).c_str(),
                                                              server);
}

}  // namespace

zcom::ModuleLock& Module() {
    static zcom::ModuleLock module;
    return module;
}

CPlovix::CPlovix()
    : version_(GetFileVersionTextW(zplat::ModuleOfAddress(reinterpret_cast<const void*>(&Module)))),
      events_(*this, DIID__IPlovixEvents),
      proxy_(events_) {}

CPlovix::~CPlovix() {
    if (m_hWnd) {
        DestroyWindow();
    }
    if (site_) {
        site_->Release();
    }
    events_.UnadviseAll();
}

const zcom::DispTable& CPlovix::Table() {
    static const zcom::DispTable table({
        {1,
         L"GetVersion",
         VT_BSTR,
         {},
         L"method GetVersion",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->GetVersion(&r->bstrVal);
         }},
        {4,
         L"SetDDNSURL",
         VT_I4,
         {VT_BSTR},
         L"method SetDDNSURL",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetDDNSURL(a[0].bstrVal, &r->lVal);
         }},
        {5,
         L"GetDDNSURL",
         VT_BSTR,
         {},
         L"method GetDDNSURL",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->GetDDNSURL(&r->bstrVal);
         }},
        {18,
         L"Login",
         VT_I4,
         {VT_BSTR, VT_I4, VT_BSTR, VT_BSTR},
         L"method Login",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->Login(a[0].bstrVal, a[1].lVal, a[2].bstrVal, a[3].bstrVal, &r->lVal);
         }},
        {19,
         L"Logout",
         VT_I4,
         {VT_I4},
         L"method Logout",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->Logout(a[0].lVal, &r->lVal);
         }},
        {20,
         L"GetFirstChildServer",
         VT_I4,
         {VT_I4},
         L"method GetFirstChildServer",
         KeyToLong<TreeGetFirstChildServerFromServer>},
        {21,
         L"GetNextSibServer",
         VT_I4,
         {VT_I4},
         L"method GetNextSibServer",
         KeyToLong<TreeGetNextSibServer>},
        {22,
         L"GetFirstChildGroup",
         VT_I4,
         {VT_I4},
         L"method GetFirstChildGroup",
         KeyToLong<TreeGetFirstChildGroupFromServer>},
        {23,
         L"GetFirstChildGroupFromGroup",
         VT_I4,
         {VT_I4},
         L"method GetFirstChildGroupFromGroup",
         KeyToLong<TreeGetFirstChildGroupFromGroup>},
        {24, L"GetNextSibGroup", VT_I4, {VT_I4}, L"method GetNextSibGroup", KeyToLong<TreeGetNextSibGroup>},
        {25,
         L"GetFirstChildCamera",
         VT_I4,
         {VT_I4},
         L"method GetFirstChildCamera",
         KeyToLong<TreeGetFirstChildCameraFromGroup>},
        {26,
         L"GetNextSibCamera",
         VT_I4,
         {VT_I4},
         L"method GetNextSibCamera",
         KeyToLong<TreeGetNextSibCamera>},
        {27,
         L"GetParentServer",
         VT_I4,
         {VT_I4},
         L"method GetParentServer",
         KeyToLong<TreeGetParentServerFromGroup>},
        {28,
         L"GetParentGroup",
         VT_I4,
         {VT_I4},
         L"method GetParentGroup",
         KeyToLong<TreeGetParentGroupFromCamera>},
        {29,
         L"GetParentServerFromServer",
         VT_I4,
         {VT_I4},
         L"method GetParentServerFromServer",
         KeyToLong<TreeGetParentServerFromServer>},
        {30,
         L"GetParentGroupFromGroup",
         VT_I4,
         {VT_I4},
         L"method GetParentGroupFromGroup",
         KeyToLong<TreeGetParentGroupFromGroup>},
        {31,
         L"GetServerHandle",
         VT_I4,
         {VT_BSTR, VT_I4, VT_BSTR},
         L"method GetServerHandle",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetServerHandle(a[0].bstrVal, a[1].lVal, a[2].bstrVal, &r->lVal);
         }},
        {32,
         L"GetServerParam",
         VT_I4,
         {VT_I4, VT_BSTR | VT_BYREF, VT_I4 | VT_BYREF, VT_BSTR | VT_BYREF},
         L"method GetServerParam",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetServerParam(a[0].lVal, a[1].pbstrVal, a[2].plVal, a[3].pbstrVal, &r->lVal);
         }},
        {33,
         L"SetServerName",
         VT_I4,
         {VT_I4, VT_BSTR},
         L"method SetServerName",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetServerName(a[0].lVal, a[1].bstrVal, &r->lVal);
         }},
        {34, L"GetServerName", VT_BSTR, {VT_I4}, L"method GetServerName", KeyToText<TreeGetServerName>},
        {35, L"GetServerType", VT_I4, {VT_I4}, L"method GetServerType", KeyToLong<TreeGetServerType>},
        {36, L"GetServerState", VT_I4, {VT_I4}, L"method GetServerState", KeyToLong<TreeGetServerState>},
        {37,
         L"SetGroupName",
         VT_I4,
         {VT_I4, VT_BSTR},
         L"method SetGroupName",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetGroupName(a[0].lVal, a[1].bstrVal, &r->lVal);
         }},
        {38, L"GetGroupName", VT_BSTR, {VT_I4}, L"method GetGroupName", KeyToText<TreeGetGroupName>},
        {39,
         L"GetCameraID",
         VT_I4,
         {VT_BSTR},
         L"method GetCameraID",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             IServerKernelMan* kernel = Kernel(Self(o));
             r->lVal = kernel ? static_cast<LONG>(CameraBySerial(*kernel, a[0].bstrVal, 0)) : 0;
             return S_OK;
         }},
        {40, L"GetCameraSerial", VT_BSTR, {VT_I4}, L"method GetCameraSerial", KeyToText<TreeGetCameraSerial>},
        {42, L"GetCameraName", VT_BSTR, {VT_I4}, L"method GetCameraName", KeyToText<TreeGetCameraName>},
        {43, L"GetCameraType", VT_I4, {VT_I4}, L"method GetCameraType", KeyToLong<TreeGetCameraType>},
        {44, L"GetCameraState", VT_I4, {VT_I4}, L"method GetCameraState", KeyToLong<TreeGetCameraState>},
        {45, L"GetCameraExInfo", VT_I4, {VT_I4}, L"method GetCameraExInfo", KeyToLong<TreeGetCameraExInfo>},
        {88, L"GetGroupType", VT_I4, {VT_I4}, L"method GetGroupType", KeyToLong<TreeGetGroupType>},
        {112,
         L"GetCameraMSExInfo",
         VT_I4,
         {VT_I4},
         L"method GetCameraMSExInfo",
         KeyToLong<TreeGetCameraMSExInfo>},
        {113,
         L"RefreshCameraList",
         VT_I4,
         {VT_I4},
         L"method RefreshCameraList",
         KeyToLong<TreeRefreshServer>},
        {114,
         L"GetFirstChildCameraFromServer",
         VT_I4,
         {VT_I4},
         L"method GetFirstChildCameraFromServer",
         KeyToLong<TreeGetFirstChildCameraFromServer>},
        {115,
         L"GetParentServerFromCamera",
         VT_I4,
         {VT_I4},
         L"method GetParentServerFromCamera",
         KeyToLong<TreeGetParentServerFromCamera>},
        {127,
         L"RefreshServer",
         VT_EMPTY,
         {VT_I4},
         L"method RefreshServer",
         [](void* o, VARIANT* a, VARIANT*) {
             if (IServerKernelMan* kernel = Kernel(Self(o))) {
                 kernel->GetServerManage()->RefreshServer(static_cast<uint32_t>(a[0].lVal));
             }
             return S_OK;
         }},
        {131, L"GetMediaState", VT_I4, {VT_I4}, L"method GetMediaState", KeyToLong<TreeGetMediaState>},
        {134,
         L"LoginEx",
         VT_I4,
         {VT_BSTR},
         L"method LoginEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->LoginEx(a[0].bstrVal, &r->lVal);
         }},
        {145,
         L"GetCameraIDFromKey",
         VT_I4,
         {VT_I4},
         L"method GetCameraIDFromKey",
         KeyToLong<TreeGetCameraID>},
        {146,
         L"GetCameraSerialFromKey",
         VT_BSTR,
         {VT_I4},
         L"method GetCameraSerialFromKey",
         KeyToText<TreeGetCameraSerial>},
        {147,
         L"GetCameraKeyFromID",
         VT_I4,
         {VT_I4, VT_I4},
         L"method GetCameraKeyFromID",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             IServerKernelMan* kernel = Kernel(Self(o));
             r->lVal = kernel ? static_cast<LONG>(kernel->GetCameraManage()->GetCameraKeyFromIDEx(
                                    static_cast<uint32_t>(a[0].lVal), static_cast<uint32_t>(a[1].lVal)))
                              : 0;
             return S_OK;
         }},
        {148,
         L"GetCameraKeyFromSerial",
         VT_I4,
         {VT_BSTR, VT_I4},
         L"method GetCameraKeyFromSerial",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             IServerKernelMan* kernel = Kernel(Self(o));
             r->lVal = kernel ? static_cast<LONG>(
                                    CameraBySerial(*kernel, a[0].bstrVal, static_cast<uint32_t>(a[1].lVal)))
                              : 0;
             return S_OK;
         }},
        {150,
         L"GetFirstChildGroupFromServer",
         VT_I4,
         {VT_I4},
         L"method GetFirstChildGroupFromServer",
         KeyToLong<TreeGetFirstChildGroupFromServer>},
        {151,
         L"GetFirstChildServerFromServer",
         VT_I4,
         {VT_I4},
         L"method GetFirstChildServerFromServer",
         KeyToLong<TreeGetFirstChildServerFromServer>},
        {152,
         L"GetFirstChildCameraFromGroup",
         VT_I4,
         {VT_I4},
         L"method GetFirstChildCameraFromGroup",
         KeyToLong<TreeGetFirstChildCameraFromGroup>},
        {153,
         L"GetParentServerFromGroup",
         VT_I4,
         {VT_I4},
         L"method GetParentServerFromGroup",
         KeyToLong<TreeGetParentServerFromGroup>},
        {154,
         L"GetParentGroupFromCamera",
         VT_I4,
         {VT_I4},
         L"method GetParentGroupFromCamera",
         KeyToLong<TreeGetParentGroupFromCamera>},
        {157,
         L"GetCameraPriExInfo",
         VT_I4,
         {VT_I4},
         L"method GetCameraPriExInfo",
         KeyToLong<TreeGetCameraPriExInfo>},
    });
    return table;
}

void* CPlovix::Cast(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IPlovix) {
        return static_cast<IDispatch*>(this);
    }
    if (riid == IID_IConnectionPointContainer) {
        return static_cast<IConnectionPointContainer*>(this);
    }
    if (riid == IID_IOleObject) {
        return static_cast<IOleObject*>(this);
    }
    if (riid == IID_IPersistPropertyBag) {
        return static_cast<IPersistPropertyBag*>(this);
    }
    return nullptr;
}

HRESULT CPlovix::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point) {
        return E_POINTER;
    }
    *point = nullptr;
    if (riid != DIID__IPlovixEvents) {
        return CONNECT_E_NOCONNECTION;
    }
    *point = &events_;
    events_.AddRef();
    return S_OK;
}

HRESULT CPlovix::SetClientSite(IOleClientSite* site) {
    if (site) {
        site->AddRef();
    }
    if (site_) {
        site_->Release();
    }
    site_ = site;
    return S_OK;
}

HRESULT CPlovix::GetClientSite(IOleClientSite** site) {
    if (!site) {
        return E_POINTER;
    }
    *site = site_;
    if (site_) {
        site_->AddRef();
    }
    return S_OK;
}

HRESULT CPlovix::DoVerb(LONG verb, const MSG*, IOleClientSite* site, LONG, HWND parent,
                        const RECT* position) {
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW) {
        return E_NOTIMPL;
    }
    if (!parent || !position) {
        return E_INVALIDARG;
    }
    if (site && site != site_) {
        SetClientSite(site);
    }
    const int width = position->right - position->left;
    const int height = position->bottom - position->top;
    if (m_hWnd) {
        MoveWindow(position->left, position->top, width, height);
    } else if (!CreateEx(0, L"Plovix", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                         position->left, position->top, width, height, parent, 0)) {
        return E_FAIL;
    }
    if (site_) {
        site_->ShowObject();
    }
    return S_OK;
}

HRESULT CPlovix::SetExtent(DWORD aspect, const SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) {
        return E_INVALIDARG;
    }
    if (!size) {
        return E_POINTER;
    }
    extent_ = *size;
    return S_OK;
}

HRESULT CPlovix::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) {
        return E_INVALIDARG;
    }
    if (!size) {
        return E_POINTER;
    }
    *size = extent_;
    return S_OK;
}

HRESULT CPlovix::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) {
        return E_POINTER;
    }
    *status = kMiscStatus;
    return S_OK;
}

HRESULT CPlovix::Close(DWORD) {
    if (m_hWnd) {
        DestroyWindow();
    }
    SetClientSite(nullptr);
    return S_OK;
}

HRESULT CPlovix::Load(IPropertyBag* bag, IErrorLog* log) {
    if (!bag) {
        return E_POINTER;
    }
    LONG* fields[] = {&extent_.cx, &extent_.cy};
    const wchar_t* names[] = {L"_cx", L"_cy"};
    for (int i = 0; i < 2; ++i) {
        VARIANT value;
        VariantInit(&value);
        // A missing entry keeps the current extent.
        if (SUCCEEDED(bag->Read(names[i], &value, log))) {
            VARIANT number;
            VariantInit(&number);
            if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_UI4))) {
                *fields[i] = static_cast<LONG>(number.ulVal);
            }
            VariantClear(&number);
        }
        VariantClear(&value);
    }
    return S_OK;
}

HRESULT CPlovix::Save(IPropertyBag* bag, BOOL, BOOL) {
    if (!bag) {
        return E_POINTER;
    }
    const LONG fields[] = {extent_.cx, extent_.cy};
    const wchar_t* names[] = {L"_cx", L"_cy"};
    for (int i = 0; i < 2; ++i) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_UI4;
        value.ulVal = static_cast<ULONG>(fields[i]);
        const HRESULT hr = bag->Write(names[i], &value);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

LRESULT CPlovix::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAppMessage) {
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

int CPlovix::OnCreate(CREATESTRUCTW* create) {
    CWnd::OnCreate(create);
    OutputDebugStringW(
        (L"Plovix OnCreate ThreadID=" + std::to_wstring(GetCurrentThreadId()) + L"\n").c_str());
    man_ = new CPlovixMan(*this);
    std::wstring url;
    man_->GetServerParserMan()->GetDDNSURL(url);
    man_->GetServerKernelMan()->GetServerManage()->SetDDNSURL(url.c_str());
    GetLanguageMan()->SetLanguage(GetSystemDefaultLangID());
    proxy_.Fire_EventReady();
    return 0;
}

void CPlovix::OnDestroy() {
    LogoutAll();
    delete static_cast<CPlovixMan*>(man_);
    man_ = nullptr;
    CWnd::OnDestroy();
}

void CPlovix::LogoutAll() {
    if (!man_) {
        return;
    }
    ServerMan::IServerManageEx* servers = man_->GetServerKernelMan()->GetServerManage();
    IServerListMan* list = man_->GetServerListMan();
    // One logout per server; a server that a logout does not remove ends the walk.
    for (int i = 0; i < kMaxServers; ++i) {
        const uint32_t first = servers->GetFirstChildServerFromServer(0);
        if (first == 0) {
            return;
        }
        servers->Logout(first);
        list->RemoveServer(first);
        if (servers->GetFirstChildServerFromServer(0) == first) {
            return;
        }
    }
}

HRESULT CPlovix::GetVersion(BSTR* pszVersion) {
    if (!pszVersion) {
        return E_POINTER;
    }
    *pszVersion = SysAllocString(version_.c_str());
    return S_OK;
}

HRESULT CPlovix::SetLanguage(LONG lLanguage, LONG* plResult) {
    if (plResult) {
        *plResult = 0;
    }
    ILanguageMan* languages = GetLanguageMan();
    const uint16_t language = static_cast<uint16_t>(lLanguage);
    if (languages->GetLanguage() != language) {
        languages->SetLanguage(language);
        if (man_) {
            man_->GetServerListMan()->RefreshAllTexts();
        }
    }
    if (plResult) {
        *plResult = 1;
    }
    return S_OK;
}

HRESULT CPlovix::GetLanguage(LONG* plLanguage) {
    if (!plLanguage) {
        return E_POINTER;
    }
    *plLanguage = GetLanguageMan()->GetLanguage();
    return S_OK;
}

HRESULT CPlovix::SetDDNSURL(BSTR szURL, LONG* plResult) {
    if (plResult) {
        *plResult = 0;
    }
    if (man_) {
        const std::wstring url = Text(szURL);
        man_->GetServerParserMan()->SetDDNSURL(url);
        man_->GetServerKernelMan()->GetServerManage()->SetDDNSURL(url.c_str());
    }
    if (plResult) {
        *plResult = 1;
    }
    return S_OK;
}

HRESULT CPlovix::GetDDNSURL(BSTR* pszURL) {
    if (!pszURL) {
        return E_POINTER;
    }
    std::wstring url;
    if (man_) {
        man_->GetServerParserMan()->GetDDNSURL(url);
    }
    *pszURL = SysAllocString(url.c_str());
    return S_OK;
}

uint32_t CPlovix::FindServer(const std::wstring& address, uint32_t port, const std::wstring& user) {
    if (!man_) {
        return 0;
    }
    ServerMan::IServerManageEx* servers = man_->GetServerKernelMan()->GetServerManage();
    uint32_t key = servers->GetFirstChildServerFromServer(0);
    for (int i = 0; key != 0 && i < kMaxServers; ++i, key = servers->GetNextSibServer(key)) {
        const ServerMan::ServerLoginParam* param = servers->GetServerParam(key);
        if (param && param->port == port && SameIgnoringCase(param->host ? param->host : L"", address) &&
            SameIgnoringCase(param->user ? param->user : L"", user)) {
            return key;
        }
    }
    return 0;
}

LONG CPlovix::LoginServer(const std::wstring& address, int64_t port, const std::wstring& user,
                          const std::wstring& password) {
    // A port outside 1..65535 would be cut to 16 bits and reach another server: refused.
    if (!man_ || port < 1 || port > 65535) {
        return 0;
    }
    if (FindServer(address, static_cast<uint32_t>(port), user) != 0) {
        return -1;
    }
    const ServerMan::ServerLoginParam param{address.c_str(), static_cast<uint32_t>(port), user.c_str(),
                                            password.c_str()};
    const uint32_t key = man_->GetServerKernelMan()->GetServerManage()->Login(&param, kLoginFlags);
    if (key == 0) {
        return 0;
    }
    man_->GetServerListMan()->AddServer(key, address, static_cast<uint16_t>(port), user, password);
    return static_cast<LONG>(key);
}

HRESULT CPlovix::Login(BSTR szServer, LONG lPort, BSTR szUser, BSTR szPass, LONG* plKey) {
    if (!plKey) {
        return E_POINTER;
    }
    std::wstring password = Text(szPass);
    *plKey = LoginServer(Text(szServer), lPort, Text(szUser), password);
    Wipe(password);
    return S_OK;
}

HRESULT CPlovix::Logout(LONG lServerKey, LONG* plResult) {
    if (plResult) {
        *plResult = 0;
    }
    if (!man_) {
        return S_OK;
    }
    const uint32_t key = static_cast<uint32_t>(lServerKey);
    if (key == 0) {
        LogoutAll();
    } else {
        if (!man_->GetServerListMan()->HasServer(key)) {
            return S_OK;
        }
        man_->GetServerKernelMan()->GetServerManage()->Logout(key);
        man_->GetServerListMan()->RemoveServer(key);
    }
    if (plResult) {
        *plResult = 1;
    }
    return S_OK;
}

HRESULT CPlovix::GetServerHandle(BSTR szServer, LONG lPort, BSTR szUser, LONG* plKey) {
    if (!plKey) {
        return E_POINTER;
    }
    *plKey = static_cast<LONG>(FindServer(Text(szServer), static_cast<uint32_t>(lPort), Text(szUser)));
    return S_OK;
}

HRESULT CPlovix::GetServerParam(LONG lServerKey, BSTR* pszServer, LONG* plPort, BSTR* pszUser,
                                LONG* plResult) {
    if (!plResult || !pszServer || !plPort || !pszUser) {
        return E_POINTER;
    }
    *plResult = 0;
    *pszServer = nullptr;
    *plPort = 0;
    *pszUser = nullptr;
    const ServerMan::ServerLoginParam* param =
        man_
            ? man_->GetServerKernelMan()->GetServerManage()->GetServerParam(static_cast<uint32_t>(lServerKey))
            : nullptr;
    if (param) {
        *pszServer = NewText(param->host);
        *plPort = static_cast<LONG>(param->port);
        *pszUser = NewText(param->user);
        *plResult = 1;
    }
    return S_OK;
}

HRESULT CPlovix::SetServerName(LONG lServerKey, BSTR szName, LONG* plResult) {
    if (plResult) {
        *plResult = 0;
    }
    const bool done = man_ && man_->GetServerKernelMan()->GetServerManage()->SetServerName(
                                  static_cast<uint32_t>(lServerKey), Text(szName).c_str());
    if (plResult) {
        *plResult = done ? 1 : 0;
    }
    return S_OK;
}

HRESULT CPlovix::SetGroupName(LONG, BSTR, LONG* plResult) {
    // The page cannot rename a group.
    if (plResult) {
        *plResult = 0;
    }
    return S_OK;
}

HRESULT CPlovix::LoginEx(BSTR szLogin, LONG* plKey) {
    if (!plKey) {
        return E_POINTER;
    }
    *plKey = 0;
    std::string plain = ServerConn::DecipherWithDeviceKey(zplat::WideToUtf8(Text(szLogin)));
    std::wstring text = zplat::Utf8ToWide(plain);
    ServerConn::WipeSecret(plain);
    // Four fields separated by "||": user, password, address, port.
    std::wstring fields[4];
    bool complete = true;
    for (size_t k = 0; k < 4 && complete; ++k) {
        complete = GetDelimitedField(text, k, L"||", fields[k]);
    }
    if (complete) {
        const int64_t port = std::wcstoll(fields[3].c_str(), nullptr, 10);
        *plKey = LoginServer(fields[2], port, fields[0], fields[1]);
    }
    Wipe(text);
    for (std::wstring& field : fields) {
        Wipe(field);
    }
    return S_OK;
}

bool IsValidLayoutCount(int count) {
    switch (count) {
        case 1:
        case 4:
        case 6:
        case 8:
        case 9:
        case 16:
        case 20:
        case 24:
        case 25:
        case 28:
        case 36:
        case 49:
        case 64:
            return true;
        default:
            return false;
    }
}

bool IsValidGridSide(int side) {
    return side >= 1 && side <= 8;
}

int NextLayoutCount(int count) {
    static const unsigned kLayouts[] = {1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64};
    for (unsigned layout : kLayouts) {
        if (static_cast<unsigned>(count) < layout) {
            return static_cast<int>(layout);
        }
    }
    return 0;
}

namespace {

template <class T>
std::wstring FormatNumber(T value, wchar_t fill, int width, int base, int precision) {
    std::wostringstream out;
    out << std::setfill(fill) << std::setw(width) << std::setbase(base);
    if (precision != 0) {
        out << std::setprecision(precision) << std::fixed;
    }
    out << value;
    return out.str();
}

}  // namespace

std::wstring NumberToText(uint32_t value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

std::wstring IntToText(int value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

std::wstring LongToText(LONG value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

}  // namespace plovix
