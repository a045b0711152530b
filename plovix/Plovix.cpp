/*
 * Implements a video control that a web page scripts: a table maps method numbers to handlers,
 * which pass the call to the model, the server tree or the pane grid. DoVerb creates the window;
 * OnCreate then builds the model and the three child windows, and OnDestroy takes them down again.
 * man_, grid_ and page_ exist only in between, so methods test them before use. Logins are
 * recorded twice, in the server tree and in the server list, and both have to change together.
 * UpdateFullScreen moves whichever window is full screen into a host window.
 */
#include "plovix/Plovix.h"

#include <cwctype>
#include <iomanip>
#include <sstream>

#include "app/util/FileTree.h"
#include "app/util/PaneGrid.h"
#include "app/util/VersionInfo.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/fileapi.h"
#include "plovix/ControlUtil.h"
#include "media/buffer/IBufferManage.h"
#include "media/viewer/IVideoManage.h"
#include "plovix/DlgFullScreen.h"
#include "plovix/DlgServer.h"
#include "plovix/DlgSnapshot.h"
#include "plovix/DlgVideo.h"
#include "plovix/LanguageMan.h"
#include "platform/dynlib.h"
#include "platform/thread.h"
#include "platform/trace.h"
#include "platform/ui/gdi.h"
#include "plovix/PlovixIds.h"
#include "plovix/PlovixMan.h"
#include "plovix/RegisterMan.h"
#include "serverconn/DServerResponses.h"
#include "serverconn/Login.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/group/GroupManage.h"
#include "serverman/media/MediaManage.h"
#include "serverman/server/ServerItem.h"
#include "serverman/server/ServerManage.h"
#include "serverman/server/ServerParser.h"

namespace plovix {

namespace {

// The page's own message to the control window: answered 0, nothing else.
constexpr UINT kAppMessage = WM_APP + 1000;
// The control's miscellaneous status bits as registered.
constexpr DWORD kMiscStatus = 131473;
// Bounds walks over the tree's siblings.
constexpr int kPlovixMaxServers = 100000;
// Login through port 80 where a server asks for it; not on the LAN.
constexpr uint32_t kLoginFlags = 1;

// The table's handlers get the object as a void pointer, and a static_cast from void does not
// adjust the address. The pointer passed in must therefore have been made from a CPlovix pointer
// itself, not from one of its base interfaces, whose addresses can differ in a class with several
// bases.
CPlovix* Self(void* object) {
    return static_cast<CPlovix*>(object);
}

std::wstring BstrText(BSTR text) {
    // SysStringLen gives 0 for a null BSTR, and the guard keeps a null pointer out of the string
    // constructor, so null and empty text both come out empty. Taking the length from the BSTR
    // keeps characters after an embedded NUL.
    return std::wstring(text ? text : L"", SysStringLen(text));
}

// A null result can only mean that the allocation failed, since missing text becomes an empty
// BSTR. KeyToText and SnapshotEx rely on that when they answer E_OUTOFMEMORY. The string passes to
// whoever called the method.
BSTR NewText(const wchar_t* text) {
    return SysAllocString(text ? text : L"");
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // Unequal lengths are settled first, which also keeps b[i] in range in the loop. "Admin" and
    // "ADMIN" match; the folding goes character by character and follows the C library's current
    // locale.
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
    // The size must be read before clear sets it to 0, and clear by itself may leave the
    // characters in the string's memory.
    ServerConn::WipeSecret(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// The tree's managers of the control; null outside the window's life.
IServerKernelMan* Kernel(CPlovix* control) {
    return control->Man() ? control->Man()->GetServerKernelMan() : nullptr;
}

// A getter that answers a key (or number) from a key, through the tree.
using KeyQuery = uint32_t (*)(IServerKernelMan& kernel, uint32_t key);
// Query is a template argument, so each tree getter yields its own plain function with the
// handler's signature. Keys are unsigned in the tree and signed for the page: 0xFFFFFFFE is shown
// as -2 and comes back as the same key through the cast. Without a tree the answer is 0, which
// also stands for no item.
template <KeyQuery Query>
HRESULT KeyToLong(void* object, VARIANT* args, VARIANT* result) {
    result->vt = VT_I4;
    IServerKernelMan* kernel = Kernel(Self(object));
    result->lVal = kernel ? static_cast<LONG>(Query(*kernel, static_cast<uint32_t>(args[0].lVal))) : 0;
    return S_OK;
}

// A getter that answers a text from a key; a missing text is the empty one.
using TextQuery = const wchar_t* (*)(IServerKernelMan& kernel, uint32_t key);
// Same shape as KeyToLong, for texts. A null from the tree or a missing tree gives the empty text
// and S_OK, so a null name and an empty one look alike to the page; the error is kept for a failed
// allocation.
template <TextQuery Query>
HRESULT KeyToText(void* object, VARIANT* args, VARIANT* result) {
    IServerKernelMan* kernel = Kernel(Self(object));
    result->vt = VT_BSTR;
    result->bstrVal = NewText(kernel ? Query(*kernel, static_cast<uint32_t>(args[0].lVal)) : nullptr);
    return result->bstrVal ? S_OK : E_OUTOFMEMORY;
}

// The tree's answers the getters hand back, each for one key.
uint32_t TreeGetFirstChildServerFromServer(IServerKernelMan& k, uint32_t key) {
    // These small functions bring calls on three managers to one signature, which KeyToLong and
    // KeyToText need for their template argument. Key 0 is the root of the tree: asking for its
    // first child server gives the first top-level server, which is how LogoutAll and FindServer
    // start.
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
    // The cast only fits the value to KeyQuery; KeyToLong casts it back, so a value of -1 passes
    // as 0xFFFFFFFF and reaches the page as -1 again.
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
    // Unlike its neighbours this one acts: it asks the tree to refresh the server and hands back
    // the outcome. RefreshCameraList uses it, while the RefreshServer method makes the same call
    // and returns nothing.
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

// A number from the model; 0 outside the window's life.
template <class Read>
HRESULT ManLong(void* object, VARIANT* result, Read read) {
    // read may return a bool, a signed or an unsigned number; the cast turns them into a LONG,
    // with true as 1. It also serves setters, and then a missing model means that nothing is
    // changed and the page gets 0.
    result->vt = VT_I4;
    IPlovixMan* man = Self(object)->Man();
    result->lVal = man ? static_cast<LONG>(read(*man)) : 0;
    return S_OK;
}

}  // namespace

// Turns hundredths into whole units. Adding 45 before the integer division makes the fraction
// round up from 55 hundredths: 254 gives 299 / 100 = 2, 255 gives 300 / 100 = 3, and 54 gives 0.
// GetVideoStatBps, GetVideoStatFps and the two total getters pass their figures through here.
uint32_t StatUnits(uint32_t hundredths) {
    return (hundredths + 45) / 100;
}

namespace {

// A grid operation's success as 1 or 0; 0 outside the window's life.
template <class Run>
HRESULT GridBool(void* object, VARIANT* result, Run run) {
    // The model is checked along with the grid because an operation passed in may reach into it,
    // as SwitchDirectShow does. run is not called when either is missing. The conditional binds
    // last, so the whole chain of tests picks between 1 and 0.
    result->vt = VT_I4;
    CDlgVideo* grid = Self(object)->Grid();
    result->lVal = grid && Self(object)->Man() && run(*grid) ? 1 : 0;
    return S_OK;
}

// A camera key by serial below a server (0: any server).
uint32_t CameraBySerial(IServerKernelMan& kernel, BSTR serial, uint32_t server) {
    return kernel.GetCameraManage()->GetCameraKeyFromSerialEx(zplat::WideToUtf8(BstrText(serial)).c_str(),
                                                              server);
}

}  // namespace

// A local static is built on first use, so the order in which the program's globals start does not
// matter. The address of this function also serves the constructor, to find the binary this code
// lives in.
zcom::ModuleLock& Module() {
    static zcom::ModuleLock module;
    return module;
}

// The version is read from the binary that contains Module, which need not be the program that
// hosts the control. proxy_ fires through events_; members are built in the order the class
// declares them, whatever the order of this list.
CPlovix::CPlovix()
    : version_(GetFileVersionTextW(zplat::ModuleOfAddress(reinterpret_cast<const void*>(&Module)))),
      events_(*this, DIID__IPlovixEvents),
      proxy_(events_) {}

CPlovix::~CPlovix() {
    // A host may drop its last reference without calling Close. The window is destroyed here,
    // while the members still exist and virtual calls still reach this class, so OnDestroy can log
    // out and free the model and the child windows.
    if (m_hWnd) {
        DestroyWindow();
    }
    if (site_) {
        site_->Release();
    }
    events_.UnadviseAll();
}

// The table is built on the first call and shared by the controls of the process. An entry holds
// the method's number, name, result type, argument types, a text and the handler. The declared
// types decide which VARIANT member a handler may read: VT_I4 goes with lVal, VT_I2 with iVal,
// VT_BSTR with bstrVal, and the VT_BYREF types with plVal, piVal or pbstrVal. Keep the two in step
// when adding a method. Pages are bound to numbers and names, so neither can change; the entries
// do not stand in numeric order.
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
             // Despite its name this method answers the camera's key in the tree, found by serial
             // below any server (0). The method that answers the tree's camera ID is
             // GetCameraIDFromKey.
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
             // Like GetCameraID, but the second argument narrows the search to one server; with 0
             // there, both methods make the same search.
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
        {6, L"SetPlayMode", VT_I4, {VT_I4}, L"method SetPlayMode",
         [](void* o, VARIANT* a, VARIANT* r) {
             // The inner lambda copies just the pointer a. GridBool calls it before returning,
             // while the argument array still exists. The same pattern runs through the table, and
             // it would break if an operation were stored for later.
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SetPlayMode(a[0].lVal); });
         }},
        {7, L"GetPlayMode", VT_I4, {}, L"method GetPlayMode",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPlayModeMan()->GetPlayMode(); });
         }},
        {8, L"SetLayout", VT_I4, {VT_I4}, L"method SetLayout",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SetLayout(a[0].lVal); });
         }},
        {9, L"GetLayout", VT_I4, {}, L"method GetLayout",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) {
                 // GetLayout reports through its return value whether there is a pane count;
                 // without one the page gets 0 rather than whatever count holds.
                 int count = 0;
                 return m.GetVideoLayoutMan()->GetLayout(count) ? count : 0;
             });
         }},
        {10, L"SetLayoutEx", VT_I4, {VT_I4, VT_I4}, L"method SetLayoutEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SetLayoutEx(a[0].lVal, a[1].lVal); });
         }},
        {11, L"GetLayoutEx", VT_I4, {VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}, L"method GetLayoutEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetLayoutEx(a[0].plVal, a[1].plVal, &r->lVal);
         }},
        {16, L"FullScreen", VT_I4, {}, L"method FullScreen",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->FullScreen(&r->lVal);
         }},
        {17, L"IsFullScreen", VT_I4, {}, L"method IsFullScreen",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->IsFullScreen(&r->lVal);
         }},
        {128, L"GetFullScreenCamera", VT_I4, {}, L"method GetFullScreenCamera",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             CDlgVideo* grid = Self(o)->Grid();
             r->lVal = grid && Self(o)->Man() ? static_cast<LONG>(grid->GetFullScreenCamera()) : 0;
             return S_OK;
         }},
        {108, L"SwitchShowServer", VT_I4, {VT_I4}, L"method SwitchShowServer",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SwitchShowServer(a[0].lVal, &r->lVal);
         }},
        {109, L"IsShowServer", VT_I4, {}, L"method IsShowServer",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             r->lVal = Self(o)->IsShowServer() ? 1 : 0;
             return S_OK;
         }},
        {41, L"SetCameraName", VT_I4, {VT_I4, VT_BSTR}, L"method SetCameraName",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetCameraName(a[0].lVal, a[1].bstrVal, &r->lVal);
         }},
        {53, L"SetConnType", VT_I4, {VT_I4}, L"method SetConnType",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SetConnType(a[0].lVal); });
         }},
        {54, L"GetConnType", VT_I4, {}, L"method GetConnType",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPlayModeMan()->GetConnType(); });
         }},
        {55, L"SetConnCount", VT_I4, {VT_I4}, L"method SetConnCount",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SetConnCount(a[0].lVal); });
         }},
        {56, L"GetConnCount", VT_I4, {}, L"method GetConnCount",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPlayModeMan()->GetConnCount(); });
         }},
        {59, L"SetPlaySpeed", VT_I4, {VT_I4}, L"method SetPlaySpeed",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SetPlaySpeed(a[0].lVal); });
         }},
        {60, L"GetPlaySpeed", VT_I4, {}, L"method GetPlaySpeed",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPlayModeMan()->GetPlaySpeed(); });
         }},
        {61, L"SetPlayType", VT_I4, {VT_I4}, L"method SetPlayType",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SetPlayType(a[0].lVal); });
         }},
        {62, L"GetPlayType", VT_I4, {}, L"method GetPlayType",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPlayModeMan()->GetPlayType(); });
         }},
        {63, L"GetActiveCamera", VT_I4, {}, L"method GetActiveCamera",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoActiveMan()->GetActiveCamera(); });
         }},
        {64, L"SetActiveCamera", VT_I4, {VT_I4}, L"method SetActiveCamera",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r,
                             [a](CDlgVideo& g) { return g.SetActiveCamera(static_cast<uint32_t>(a[0].lVal)); });
         }},
        {75, L"GetImageSize", VT_I4, {VT_I4, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}, L"method GetImageSize",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetImageSize(a[0].lVal, a[1].plVal, a[2].plVal, &r->lVal);
         }},
        {78, L"Play", VT_I4, {VT_I4}, L"method Play",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.Play(static_cast<uint32_t>(a[0].lVal)); });
         }},
        {79, L"PlayEx", VT_I4, {VT_I4, VT_I4}, L"method PlayEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) {
                 return g.PlayEx(static_cast<uint32_t>(a[0].lVal), static_cast<uint32_t>(a[1].lVal));
             });
         }},
        {80, L"Stop", VT_I4, {VT_I4}, L"method Stop",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) {
                 // Key 0 stands for every camera. That branch reports success whether or not
                 // anything was playing, while a single key reports what StopCamera answers.
                 if (a[0].lVal != 0) {
                     return g.StopCamera(static_cast<uint32_t>(a[0].lVal));
                 }
                 g.StopAllCameras();
                 return true;
             });
         }},
        {81, L"Seek", VT_I4, {VT_I4, VT_I4, VT_I2, VT_I2, VT_I2}, L"method Seek",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) {
                 // Seek and SeekEx share one grid operation and differ only in its last argument,
                 // false here and true there. The last three page arguments are declared VT_I2,
                 // hence iVal.
                 return g.Seek(static_cast<uint32_t>(a[0].lVal), a[1].lVal, a[2].iVal, a[3].iVal, a[4].iVal, false);
             });
         }},
        {82, L"Pause", VT_I4, {VT_I4}, L"method Pause",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.Pause(static_cast<uint32_t>(a[0].lVal)); });
         }},
        {83, L"Resume", VT_I4, {VT_I4}, L"method Resume",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.Resume(static_cast<uint32_t>(a[0].lVal)); });
         }},
        {84, L"NextFrame", VT_I4, {VT_I4}, L"method NextFrame",
         [](void*, VARIANT*, VARIANT* r) {
             // Stepping is not supported: 0, and nothing changes.
             r->vt = VT_I4;
             r->lVal = 0;
             return S_OK;
         }},
        {87, L"GetPlayState", VT_I4, {VT_I4}, L"method GetPlayState",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetPlayState(a[0].lVal, &r->lVal);
         }},
        {89, L"GetPlaybackSource", VT_I4, {VT_I4}, L"method GetPlaybackSource",
         [](void* o, VARIANT* a, VARIANT* r) {
             // The return type is spelled out because the literal 0 is an int, which need not
             // match the type of the other return, and a lambda cannot deduce one type from two.
             // Only a camera in a pane during playback (mode 2) has a source to report; otherwise
             // the answer is 0.
             return ManLong(o, r, [a](IPlovixMan& m) -> uint32_t {
                 const uint32_t camera = static_cast<uint32_t>(a[0].lVal);
                 if (m.GetVideoPlayModeMan()->GetPlayMode() != 2 || m.GetVideoCameraMan()->GetPane(camera) < 0) {
                     return 0;
                 }
                 // A playback camera's media type in the server tree is the source it plays from.
                 return m.GetServerKernelMan()->GetMediaManage()->GetCameraMediaType(camera);
             });
         }},
        {97, L"GetImageSizeEx", VT_BSTR, {VT_I4}, L"method GetImageSizeEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->GetImageSizeEx(a[0].lVal, &r->bstrVal);
         }},
        {98, L"AppendPlay", VT_I4, {VT_I4}, L"method AppendPlay",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.AppendPlay(static_cast<uint32_t>(a[0].lVal)); });
         }},
        {99, L"AppendPlayEx", VT_I4, {VT_I4, VT_I4}, L"method AppendPlayEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) {
                 return g.AppendPlayEx(static_cast<uint32_t>(a[0].lVal), static_cast<uint32_t>(a[1].lVal));
             });
         }},
        {100, L"GetPlayingCameraCount", VT_I4, {}, L"method GetPlayingCameraCount",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoCameraMan()->GetCameraCount(); });
         }},
        {101, L"SwitchDirectShow", VT_I4, {VT_I4}, L"method SwitchDirectShow",
         [](void* o, VARIANT* a, VARIANT* r) {
             // o is captured too, for the model; GridBool has already checked that the model
             // exists. The answer is 1 even when the mode was set already.
             return GridBool(o, r, [o, a](CDlgVideo& g) {
                 // Only a changed render mode rebuilds the sessions.
                 if (Self(o)->Man()->GetVideoSessionMan()->SetDirectShow(a[0].lVal != 0)) {
                     g.ResetSessions();
                 }
                 return true;
             });
         }},
        {102, L"IsDirectShowEnable", VT_I4, {}, L"method IsDirectShowEnable",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoSessionMan()->IsDirectShow(); });
         }},
        {103, L"SwitchPlaySourceQuery", VT_I4, {VT_I4}, L"method SwitchPlaySourceQuery",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r,
                            [a](IPlovixMan& m) { return m.GetVideoPlayModeMan()->SwitchPlaySourceQuery(a[0].lVal != 0); });
         }},
        {104, L"IsPlaySourceQueryOpen", VT_I4, {}, L"method IsPlaySourceQueryOpen",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPlayModeMan()->IsPlaySourceQueryOpen(); });
         }},
        {107, L"GetCameraIDEx", VT_I4, {VT_I4}, L"method GetCameraIDEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             // Takes a pane index, not a key, and gives the key of the camera shown there.
             // GetCameraKeyFromIndex makes the same call.
             return ManLong(o, r, [a](IPlovixMan& m) { return m.GetVideoCameraMan()->GetCamera(a[0].lVal); });
         }},
        {110, L"SwitchPreview", VT_I4, {VT_I4}, L"method SwitchPreview",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) { return m.GetMediaSinkMan()->SetPreview(a[0].lVal != 0); });
         }},
        {111, L"IsPreview", VT_I4, {}, L"method IsPreview",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetMediaSinkMan()->IsPreview(); });
         }},
        {122, L"SeekEx", VT_I4, {VT_I4, VT_I4, VT_I2, VT_I2, VT_I2}, L"method SeekEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) {
                 return g.Seek(static_cast<uint32_t>(a[0].lVal), a[1].lVal, a[2].iVal, a[3].iVal, a[4].iVal, true);
             });
         }},
        {137, L"SwitchChannelType", VT_I4, {VT_I4}, L"method SwitchChannelType",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r,
                            [a](IPlovixMan& m) { return m.GetVideoPlayModeMan()->SwitchChannelType(a[0].lVal != 0); });
         }},
        {138, L"IsChannelTypeOpen", VT_I4, {}, L"method IsChannelTypeOpen",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPlayModeMan()->IsChannelTypeOpen(); });
         }},
        {93, L"SwitchPTZPosControl", VT_I4, {VT_I4}, L"method SwitchPTZPosControl",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) { return m.GetVideoPTZPosMan()->SetEnabled(a[0].lVal != 0); });
         }},
        {94, L"IsPTZPosControlEnable", VT_I4, {}, L"method IsPTZPosControlEnable",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPTZPosMan()->IsEnabled(); });
         }},
        {129, L"SwitchKeyboardPTZ", VT_I4, {VT_I4}, L"method SwitchKeyboardPTZ",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) { return m.GetKeyboardPTZMan()->SetEnable(a[0].lVal != 0); });
         }},
        {130, L"IsKeyboardPTZEnable", VT_I4, {}, L"method IsKeyboardPTZEnable",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetKeyboardPTZMan()->IsEnable(); });
         }},
        {139, L"GetCameraIndex", VT_I4, {VT_I4}, L"method GetCameraIndex",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             IPlovixMan* man = Self(o)->Man();
             // The answer is a pane index, where 0 is a real pane, so -1 stands for no pane, for
             // key 0 and for a control without a model.
             r->lVal =
                 man && a[0].lVal != 0 ? man->GetVideoCameraMan()->GetPane(static_cast<uint32_t>(a[0].lVal)) : -1;
             return S_OK;
         }},
        {140, L"SwapCameraIndex", VT_I4, {VT_I4, VT_I4}, L"method SwapCameraIndex",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SwapPanes(a[0].lVal, a[1].lVal); });
         }},
        {141, L"PlayIndex", VT_I4, {VT_I4, VT_I4}, L"method PlayIndex",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r,
                             [a](CDlgVideo& g) { return g.PlayIndex(static_cast<uint32_t>(a[0].lVal), a[1].lVal); });
         }},
        {142, L"PlayIndexEx", VT_I4, {VT_I4, VT_I4, VT_I4}, L"method PlayIndexEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) {
                 return a[1].lVal >= 0 &&
                        g.PlayIndexEx(static_cast<uint32_t>(a[0].lVal), a[1].lVal, static_cast<uint32_t>(a[2].lVal));
             });
         }},
        {149, L"GetCameraKeyFromIndex", VT_I4, {VT_I4}, L"method GetCameraKeyFromIndex",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) { return m.GetVideoCameraMan()->GetCamera(a[0].lVal); });
         }},
        {155, L"SetMediaMode", VT_I4, {VT_I4}, L"method SetMediaMode",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetMediaMode(a[0].lVal, &r->lVal);
         }},
        {156, L"GetMediaMode", VT_I4, {}, L"method GetMediaMode",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetVideoPlayModeMan()->GetMediaMode(); });
         }},
        {85, L"SetLimitTime", VT_I4, {VT_I4}, L"method SetLimitTime",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 // A negative time is refused because the cast would turn -1 into 4294967295. The
                 // answer 1 means that the limit was handed on.
                 if (a[0].lVal < 0) {
                     return 0;
                 }
                 m.GetTimeLimitMan()->SetLimitTime(static_cast<uint32_t>(a[0].lVal));
                 return 1;
             });
         }},
        {86, L"SetLimitTimeEx", VT_I4, {VT_I4, VT_I4}, L"method SetLimitTimeEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 const uint32_t camera = static_cast<uint32_t>(a[0].lVal);
                 if (a[1].lVal < 0 || m.GetVideoCameraMan()->GetPane(camera) < 0) {
                     return 0;
                 }
                 m.GetTimeLimitMan()->SetCameraLimitTime(camera, static_cast<uint32_t>(a[1].lVal));
                 return 1;
             });
         }},
        {116, L"SwitchVideoStat", VT_I4, {VT_I4}, L"method SwitchVideoStat",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 m.GetMediaStatMan()->SetEnable(a[0].lVal != 0);
                 return 1;
             });
         }},
        {117, L"IsVideoStatEnable", VT_I4, {}, L"method IsVideoStatEnable",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetMediaStatMan()->IsEnable(); });
         }},
        {118, L"GetVideoStatBps", VT_I4, {VT_I4}, L"method GetVideoStatBps",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 return StatUnits(m.GetMediaStatMan()->GetBPS(static_cast<uint32_t>(a[0].lVal)));
             });
         }},
        {119, L"GetVideoStatFps", VT_I4, {VT_I4}, L"method GetVideoStatFps",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 return StatUnits(m.GetMediaStatMan()->GetFPS(static_cast<uint32_t>(a[0].lVal)));
             });
         }},
        {120, L"GetTotVideoStatBps", VT_I4, {VT_I4}, L"method GetTotVideoStatBps",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 return StatUnits(m.GetMediaStatMan()->GetTotalBPS(static_cast<uint32_t>(a[0].lVal)));
             });
         }},
        {121, L"GetTotVideoStatFps", VT_I4, {VT_I4}, L"method GetTotVideoStatFps",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 return StatUnits(m.GetMediaStatMan()->GetTotalFPS(static_cast<uint32_t>(a[0].lVal)));
             });
         }},
        {57, L"SetBufferType", VT_I4, {VT_I4}, L"method SetBufferType",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) { return m.GetPlayerBufferMan()->SetBufferType(a[0].lVal); });
         }},
        {58, L"GetBufferType", VT_I4, {}, L"method GetBufferType",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetPlayerBufferMan()->GetBufferType(); });
         }},
        {135, L"SwitchRTType", VT_I4, {VT_I4}, L"method SwitchRTType",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 return m.GetPlayerBufferMan()->SwitchRTType(static_cast<uint8_t>(a[0].lVal));
             });
         }},
        {136, L"GetRTType", VT_I4, {}, L"method GetRTType",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetPlayerBufferMan()->GetRTType(); });
         }},
        {90, L"NextMinute", VT_I4, {VT_I4}, L"method NextMinute",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.StepMinute(static_cast<uint32_t>(a[0].lVal), true); });
         }},
        {91, L"PreMinute", VT_I4, {VT_I4}, L"method PreMinute",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.StepMinute(static_cast<uint32_t>(a[0].lVal), false); });
         }},
        {12, L"SetVolume", VT_I4, {VT_I4}, L"method SetVolume",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 return m.GetAudioVolumeMan()->SetVolume(static_cast<uint32_t>(a[0].lVal));
             });
         }},
        {13, L"GetVolume", VT_I4, {}, L"method GetVolume",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetAudioVolumeMan()->GetVolume(); });
         }},
        {14, L"SwitchAudio", VT_I4, {VT_I4}, L"method SwitchAudio",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SwitchAudio(a[0].lVal != 0); });
         }},
        {15, L"IsAudioOpen", VT_I4, {}, L"method IsAudioOpen",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetAudioVolumeMan()->IsAudioOpen(); });
         }},
        {123, L"SetMicVolume", VT_I4, {VT_I4}, L"method SetMicVolume",
         [](void* o, VARIANT* a, VARIANT* r) {
             return ManLong(o, r, [a](IPlovixMan& m) {
                 return m.GetMicVolumeMan()->SetVolume(static_cast<uint32_t>(a[0].lVal));
             });
         }},
        {124, L"GetMicVolume", VT_I4, {}, L"method GetMicVolume",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetMicVolumeMan()->GetVolume(); });
         }},
        {125, L"SwitchMicAudio", VT_I4, {VT_I4}, L"method SwitchMicAudio",
         [](void* o, VARIANT* a, VARIANT* r) {
             // The argument is passed on as the number itself, unlike in SwitchAudio, which
             // reduces it to on or off. IsMicAudioOpen likewise hands back the value of
             // GetTalkMode.
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SwitchMicAudio(a[0].lVal); });
         }},
        {126, L"IsMicAudioOpen", VT_I4, {}, L"method IsMicAudioOpen",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetMicVolumeMan()->GetTalkMode(); });
         }},
        {48, L"SwitchAVIRecord", VT_I4, {VT_I4}, L"method SwitchAVIRecord",
         [](void* o, VARIANT* a, VARIANT* r) {
             return GridBool(o, r, [a](CDlgVideo& g) { return g.SwitchAVIRecord(a[0].lVal != 0); });
         }},
        {49, L"IsAVIRecording", VT_I4, {}, L"method IsAVIRecording",
         [](void* o, VARIANT*, VARIANT* r) {
             return ManLong(o, r, [](IPlovixMan& m) { return m.GetAVIRecordMan()->IsRecording(); });
         }},
        {51, L"ViewRecordDirecotry", VT_I4, {}, L"method ViewRecordDirecotry",
         [](void*, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             // This and the next method take their folder from the register manager, which is not
             // reached through the control, so neither needs a window or a model. The method name
             // is spelled as pages call it and has to stay so.
             r->lVal = ExploreFolderW(GetRegisterMan()->GetRecordPath()) ? 1 : 0;
             return S_OK;
         }},
        {52, L"ViewSnapshotDirectory", VT_I4, {}, L"method ViewSnapshotDirectory",
         [](void*, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             r->lVal = ExploreFolderW(GetRegisterMan()->GetSnapshotPath()) ? 1 : 0;
             return S_OK;
         }},
        {46, L"RecordSetting", VT_I4, {}, L"method RecordSetting",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->RecordSetting(&r->lVal);
         }},
        {47, L"SnapshotSetting", VT_I4, {}, L"method SnapshotSetting",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SnapshotSetting(&r->lVal);
         }},
        {92, L"ActiveXSetting", VT_I4, {}, L"method ActiveXSetting",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->ActiveXSetting(&r->lVal);
         }},
        {50, L"Snapshot", VT_I4, {}, L"method Snapshot",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->Snapshot(&r->lVal);
         }},
        {160, L"SnapshotEx", VT_BSTR, {VT_I4, VT_I4}, L"method SnapshotEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->SnapshotEx(a[0].lVal, a[1].lVal, &r->bstrVal);
         }},
        {161, L"FeedVideoText", VT_I4, {VT_I4, VT_I4, VT_BSTR}, L"method FeedVideoText",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->FeedVideoText(a[0].lVal, a[1].lVal, a[2].bstrVal, &r->lVal);
         }},
        {162, L"Snapshot3", VT_I4, {VT_I4, VT_I4, VT_BSTR}, L"method Snapshot3",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->Snapshot3(a[0].lVal, a[1].lVal, a[2].bstrVal, &r->lVal);
         }},
        {143, L"SetPTZSpeed", VT_I4, {VT_I4, VT_I4}, L"method SetPTZSpeed",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetPTZSpeed(a[0].lVal, a[1].lVal, &r->lVal);
         }},
        {132, L"GetControlDO", VT_I4, {VT_I4}, L"method GetControlDO",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetControlDO(a[0].lVal, &r->lVal);
         }},
        {133, L"SetControlDO", VT_I4, {VT_I4, VT_I4, VT_I4}, L"method SetControlDO",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetControlDO(a[0].lVal, a[1].lVal, a[2].lVal, &r->lVal);
         }},
        {65, L"Flip", VT_I4, {VT_I4}, L"method Flip",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->Flip(a[0].lVal, &r->lVal);
         }},
        {66, L"Mirror", VT_I4, {VT_I4}, L"method Mirror",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->Mirror(a[0].lVal, &r->lVal);
         }},
        {71, L"SetBCHS", VT_I4, {VT_I4, VT_I2, VT_I2, VT_I2, VT_I2}, L"method SetBCHS",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetBCHS(a[0].lVal, a[1].iVal, a[2].iVal, a[3].iVal, a[4].iVal, &r->lVal);
         }},
        {72, L"GetBCHS", VT_I4, {VT_I4, VT_I2 | VT_BYREF, VT_I2 | VT_BYREF, VT_I2 | VT_BYREF, VT_I2 | VT_BYREF},
         L"method GetBCHS",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetBCHS(a[0].lVal, a[1].piVal, a[2].piVal, a[3].piVal, a[4].piVal, &r->lVal);
         }},
        {95, L"GetBCHSEx", VT_BSTR, {VT_I4}, L"method GetBCHSEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->GetBCHSEx(a[0].lVal, &r->bstrVal);
         }},
        {158, L"GetRESList", VT_BSTR, {VT_I4}, L"method GetRESList",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->GetRESList(a[0].lVal, &r->bstrVal);
         }},
        {159, L"GetRESName", VT_BSTR, {VT_I4, VT_I2}, L"method GetRESName",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->GetRESName(a[0].lVal, a[1].iVal, &r->bstrVal);
         }},
        {144, L"CalcRecBPS", VT_I4, {VT_I4, VT_I2, VT_I2}, L"method CalcRecBPS",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->CalcRecBPS(a[0].lVal, a[1].iVal, a[2].iVal, &r->lVal);
         }},
        {70, L"PTZControl", VT_I4, {VT_I4, VT_I4, VT_I4, VT_I4}, L"method PTZControl",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->PTZControl(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, &r->lVal);
         }},
        {67, L"GetPreset", VT_I4, {VT_I4}, L"method GetPreset",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetPreset(a[0].lVal, &r->lVal);
         }},
        {68, L"GotoPreset", VT_I4, {VT_I4, VT_I4}, L"method GotoPreset",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GotoPreset(a[0].lVal, a[1].lVal, &r->lVal);
         }},
        {69, L"SwitchAutoScan", VT_I4, {VT_I4, VT_I4}, L"method SwitchAutoScan",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SwitchAutoScan(a[0].lVal, a[1].lVal, &r->lVal);
         }},
        {73, L"SetQuality", VT_I4, {VT_I4, VT_I2, VT_I2, VT_I2}, L"method SetQuality",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetQuality(a[0].lVal, a[1].iVal, a[2].iVal, a[3].iVal, &r->lVal);
         }},
        {74, L"GetQuality", VT_I4, {VT_I4, VT_I2 | VT_BYREF, VT_I2 | VT_BYREF, VT_I2 | VT_BYREF},
         L"method GetQuality",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetQuality(a[0].lVal, a[1].piVal, a[2].piVal, a[3].piVal, &r->lVal);
         }},
        {105, L"GetRecordQuality", VT_I4, {VT_I4, VT_I2 | VT_BYREF, VT_I2 | VT_BYREF, VT_I2 | VT_BYREF},
         L"method GetRecordQuality",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetRecordQuality(a[0].lVal, a[1].piVal, a[2].piVal, a[3].piVal, &r->lVal);
         }},
        {96, L"GetQualityEx", VT_BSTR, {VT_I4}, L"method GetQualityEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->GetQualityEx(a[0].lVal, &r->bstrVal);
         }},
        {106, L"GetRecordQualityEx", VT_BSTR, {VT_I4}, L"method GetRecordQualityEx",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_BSTR;
             return Self(o)->GetRecordQualityEx(a[0].lVal, &r->bstrVal);
         }},
        {2, L"SetLanguage", VT_I4, {VT_I4}, L"method SetLanguage",
         [](void* o, VARIANT* a, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->SetLanguage(a[0].lVal, &r->lVal);
         }},
        {3, L"GetLanguage", VT_I4, {}, L"method GetLanguage",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_I4;
             return Self(o)->GetLanguage(&r->lVal);
         }},
        {157,
         L"GetCameraPriExInfo",
         VT_I4,
         {VT_I4},
         L"method GetCameraPriExInfo",
         KeyToLong<TreeGetCameraPriExInfo>},
    });
    return table;
}

// The result is a plain void pointer, so each branch must first cast to the very interface it
// stands for; with several bases their addresses differ. IUnknown goes through IDispatch because
// it is a base of more than one interface here, and COM requires the same IUnknown pointer each
// time an object is asked for it. An interface that is not listed gives null.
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

// The control has a single event set, and events_ serves as its connection point. The output is
// cleared before the check, so a caller asking for another set finds null beside
// CONNECT_E_NOCONNECTION. The reference added belongs to the caller, who must release it.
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

// The new site gets its reference before the old one loses its own. When a host sets the same site
// again, the other order could release the last reference and leave a dead pointer. A null site
// just releases the old one; Close uses that.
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

// Having no site is not an error: the caller gets null and S_OK. A returned site carries a
// reference for the caller.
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

// The first activation creates the window, later ones move it to the new position. Both accepted
// verbs are handled alike, and others are turned down with E_NOTIMPL. Parent and position are
// required in each case, because the control runs as a child window of its host.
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
        // Creation also fails when OnCreate returns -1, so running out of memory there ends up
        // here as E_FAIL.
        return E_FAIL;
    }
    if (site_) {
        site_->ShowObject();
    }
    return S_OK;
}

// The extent is only stored, for GetExtent and Save to give back. The window's size comes from
// DoVerb's rectangle, so a new extent moves nothing on the screen. Content is the one aspect
// accepted; others get E_INVALIDARG.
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
    // The window goes first, so OnDestroy still has the site while it logs out and stops the
    // cameras; then the null site drops the reference. The save option in the unnamed argument is
    // ignored, and a second Close finds nothing left to do.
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
    // The two arrays run in parallel, so one index pairs a name with the field it fills. Save uses
    // the same names, and both sides must agree for a saved extent to load again.
    LONG* fields[] = {&extent_.cx, &extent_.cy};
    const wchar_t* names[] = {L"_cx", L"_cy"};
    for (int i = 0; i < 2; ++i) {
        VARIANT value;
        VariantInit(&value);
        // A missing entry keeps the current extent.
        if (SUCCEEDED(bag->Read(names[i], &value, log))) {
            VARIANT number;
            VariantInit(&number);
            // A bag may hand the number over as text, so it is converted: "8467" becomes 8467. A
            // value that does not convert leaves the field as it was, and Load still succeeds.
            if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_UI4))) {
                *fields[i] = static_cast<LONG>(number.ulVal);
            }
            VariantClear(&number);
        }
        // Read may have put a string or an object into the variant, which has to be freed in
        // either case.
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
        // The first failed write ends the save with its error, so the height is not written when
        // the width could not be. The variant holds a plain number and so needs no clearing.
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

// Builds the control's inner parts in the order in which they depend on each other. The child
// windows are given this control and may read its model, so the model comes first, then its
// address and language settings, then the grid, the server page and the full-screen host.
// OnDestroy undoes this.
int CPlovix::OnCreate(CREATESTRUCTW* create) {
    CWnd::OnCreate(create);
    OutputDebugStringW(
        (L"Plovix OnCreate ThreadID=" + std::to_wstring(GetCurrentThreadId()) + L"\n").c_str());
    man_ = CreatePlovixMan(*this);
    if (!man_) {
        return -1;  // out of memory: the window is not created
    }
    std::wstring url;
    // The address kept by the parser manager is handed to the newly built tree; SetDDNSURL later
    // updates both, and they have to agree.
    man_->GetServerParserMan()->GetDDNSURL(url);
    man_->GetServerKernelMan()->GetServerManage()->SetDDNSURL(url.c_str());
    // The language starts from the system's each time the window is created; a page that wants
    // another one calls SetLanguage after EventReady.
    GetLanguageMan()->SetLanguage(GetSystemDefaultLangID());
    RECT client{};
    GetClientRect(&client);
    grid_ = new CDlgVideo(*this);
    grid_->Create(m_hWnd, client);
    page_ = new CDlgServer(*this);
    page_->Create(m_hWnd, client);
    host_ = new CDlgFullScreen;
    host_->Create(m_hWnd, client);
    // Just one of the two faces is visible. showServer_ outlives the window, so a control that is
    // closed and activated again opens with the face it last showed.
    grid_->ShowWindow(showServer_ ? SW_HIDE : SW_SHOW);
    page_->ShowWindow(showServer_ ? SW_SHOW : SW_HIDE);
    UpdateFullScreen();
    // Fired last, because the page's handler may call back into the control, whose methods need
    // the model and the three windows.
    proxy_.Fire_EventReady();
    return 0;
}

void CPlovix::OnDestroy() {
    if (!man_) {  // the creation ran out of memory: nothing was built
        CWnd::OnDestroy();
        return;
    }
    // Logging out comes first, while the tree, the list and the windows that may be told about it
    // still exist.
    LogoutAll();
    // Full screen is undone before the windows go. UpdateFullScreen then makes the host a child of
    // the control again, where it would otherwise stay a separate top-level window.
    grid_->ExitCameraFullScreen();
    grid_->SetFullScreen(false);
    page_->SetFullScreen(false);
    UpdateFullScreen();
    // The panes' sessions go before the grid's window, the windows before the model.
    grid_->StopAllCameras();
    for (CWnd* window : std::initializer_list<CWnd*>{grid_, page_, host_}) {
        // The window is destroyed before its object is deleted, so messages sent during the
        // destruction still find a living object.
        window->DestroyWindow();
        delete window;
    }
    // From here on the null checks in the other methods apply, so a call that arrives while the
    // model is being destroyed does not reach a deleted window.
    grid_ = nullptr;
    page_ = nullptr;
    host_ = nullptr;
    DestroyPlovixMan(man_);
    man_ = nullptr;
    CWnd::OnDestroy();
}

void CPlovix::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A size message can come before OnCreate has built the faces, and then the pointers are still
    // null. The host is left out, since UpdateFullScreen places it.
    for (CWnd* window : std::initializer_list<CWnd*>{grid_, page_}) {
        // A face that is full screen keeps its monitor; it comes back over the client area.
        if (window && window->GetSafeHwnd() && window->GetParent() == this) {
            window->MoveWindow(0, 0, cx, cy);
        }
    }
}

// Brings the windows in line with the full-screen state, which the grid and the page hold. A
// window that is full screen is put into the host, a top-level popup, so it is not bound to the
// control's area; with none, the host is hidden and goes back below the control. It returns early
// while one of the windows is missing, so OnCreate calls it only after building all three.
void CPlovix::UpdateFullScreen() {
    if (!m_hWnd || !grid_ || !page_ || !host_) {
        return;
    }
    // Tab in a dialog around the control must not walk into windows that the host may carry off.
    for (CWnd* window : {static_cast<CWnd*>(this), static_cast<CWnd*>(grid_), static_cast<CWnd*>(page_)}) {
        window->ModifyStyleEx(WS_EX_CONTROLPARENT, 0);
    }
    CWnd* shown = nullptr;
    // The order of the tests is the order of precedence: the whole grid, then the server page,
    // then a camera shown alone. Camera key 0 means that there is none, and the host is put away.
    if (grid_->IsFullScreen()) {
        shown = grid_;
    } else if (page_->IsFullScreen()) {
        shown = page_;
    } else if (const uint32_t camera = grid_->GetFullScreenCamera()) {
        shown = CWnd::FromHandle(Session(camera)->GetVideoWindow());
    }
    if (shown) {
        RECT rect{};
        // The rectangle is read before anything moves: the host takes the place the window has on
        // the screen now, and the window then fills the host.
        shown->GetWindowRect(&rect);
        host_->ShowWindow(SW_SHOW);
        // Windows wants the parent removed before WS_POPUP replaces WS_CHILD, and on the way back
        // WS_CHILD set before the new parent; the branch below keeps that opposite order.
        host_->SetParent(nullptr);
        host_->ModifyStyle(WS_POPUP | WS_CHILD, WS_POPUP);
        host_->MoveWindow(rect);
        shown->ShowWindow(SW_SHOW);
        shown->ModifyStyle(0, WS_CHILD);
        shown->SetParent(host_);
        // Inside the host the coordinates start at 0: a window from 1920 to 3840 across and 0 to
        // 1080 down becomes 1920 by 1080 at 0, 0.
        shown->MoveWindow(0, 0, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        ::SetActiveWindow(host_->GetSafeHwnd());
        // The host gets the focus first and the shown window last, so keys end up at the window
        // the operator sees.
        host_->SetFocus();
        shown->SetFocus();
        return;
    }
    host_->ShowWindow(SW_HIDE);
    host_->ModifyStyle(WS_POPUP, WS_CHILD);
    host_->SetParent(this);
    host_->MoveWindow(0, 0, 10, 10);
    ::SetActiveWindow(GetTopLevelParent()->GetSafeHwnd());
    SetFocus();
    grid_->SetFocus();
}

void CPlovix::RepaintServerPage() {
    if (page_ && page_->GetSafeHwnd()) {
        page_->Invalidate(TRUE);
    }
}

HRESULT CPlovix::FullScreen(LONG* plResult) {
    *plResult = 0;
    if (!m_hWnd || !grid_ || !page_) {
        return S_OK;
    }
    // Full screen toggles for the face now shown. The answer 1 means that the request was passed
    // on; IsFullScreen tells the state.
    if (showServer_) {
        page_->SetFullScreen(!page_->IsFullScreen());
    } else {
        grid_->SetFullScreen(!grid_->IsFullScreen());
    }
    *plResult = 1;
    return S_OK;
}

// Answers for the shown face as a whole. A camera shown alone is a separate state of the grid, as
// the tests in UpdateFullScreen show, and GetFullScreenCamera reports it.
HRESULT CPlovix::IsFullScreen(LONG* plResult) {
    *plResult = 0;
    if (grid_ && page_) {
        *plResult = (showServer_ ? page_->IsFullScreen() : grid_->IsFullScreen()) ? 1 : 0;
    }
    return S_OK;
}

// Swaps the grid and the server page, carrying full screen over from one to the other. The answer
// is 1 also when the wanted face is shown already, and 0 only without windows. man_ needs no test
// of its own: the windows are built after it and dropped before it.
HRESULT CPlovix::SwitchShowServer(LONG lShowServer, LONG* plResult) {
    *plResult = 0;
    if (!grid_ || !page_) {
        return S_OK;
    }
    *plResult = 1;
    const bool show = lShowServer != 0;
    if (show == showServer_) {
        return S_OK;
    }
    showServer_ = show;
    man_->GetVideoPTZPosMan()->CloseZoomDialog();
    if (show) {
        // The page takes over the full screen the grid had or wanted.
        const bool full = grid_->IsFullScreen() || grid_->WantsFullScreen();
        // A camera shown alone returns to its pane, and the grid leaves full screen, before it is
        // hidden. Only then does the page appear and take the state over, so the two do not claim
        // the host at the same time.
        grid_->ExitCameraFullScreen();
        grid_->SetFullScreen(false);
        grid_->ShowWindow(SW_HIDE);
        page_->ShowWindow(SW_SHOW);
        page_->SetFullScreen(full);
    } else {
        // The state has to be read before the page is taken out of full screen, which would clear
        // it.
        const bool full = page_->IsFullScreen();
        page_->SetFullScreen(false);
        page_->ShowWindow(SW_HIDE);
        grid_->ShowWindow(SW_SHOW);
        grid_->SetFullScreen(full);
    }
    return S_OK;
}

void CPlovix::OnPaint() {
    CPaintDC dc(this);
    RECT bounds{};
    GetClientRect(&bounds);
    // This frame and version text are seen where no child window covers the control, since
    // WS_CLIPCHILDREN, set in DoVerb, keeps the painting out of the children.
    dc.Rectangle(&bounds);
    dc.DrawText(L"Plovix" + version_, &bounds, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CPlovix::ShowCameraVideo(uint32_t camera) {
    if (!man_) {
        return;
    }
    // A camera without a session skips this part, but its pane is repainted in both cases.
    if (ViewerMan::IVideoSession* session = man_->GetVideoSessionMan()->GetSession(camera)) {
        session->ShowVideo(true);
        man_->GetVideoPTZPosMan()->RefreshCamera(camera);
    }
    if (grid_) {
        grid_->InvalidatePane(man_->GetVideoCameraMan()->GetPane(camera));
    }
}

void CPlovix::ResetCameraVideo(uint32_t camera) {
    ViewerMan::IVideoSession* session = Session(camera);
    if (!session) {
        return;
    }
    // A camera shown alone goes back into its pane before its picture is hidden.
    if (grid_ && session->IsFullScreen()) {
        grid_->RestoreFullScreen();
    }
    // The position control is reset while the session still exists, then the session itself. When
    // ResetSession answers false, no repaint is asked for.
    man_->GetVideoPTZPosMan()->ResetCamera(camera);
    if (!man_->GetVideoSessionMan()->ResetSession(camera)) {
        return;
    }
    if (grid_) {
        grid_->InvalidatePane(man_->GetVideoCameraMan()->GetPane(camera));
    }
}

std::wstring CPlovix::MakeSnapshot(uint32_t camera, bool showDialog, bool deleteOnClose,
                                   const std::wstring& tag) {
    // A snapshot needs a camera key, a model, a yes from CanSnapshot and a session that shows its
    // video. If one is missing the path comes back empty, which is how the callers see failure.
    // The tests run left to right, so nothing is asked of a missing model.
    ViewerMan::IVideoSession* session =
        camera != 0 && man_ && CanSnapshot(camera) ? man_->GetVideoSessionMan()->GetSession(camera) : nullptr;
    if (!session || !session->IsVideoShown()) {
        return std::wstring();
    }
    const wchar_t* name = man_->GetServerKernelMan()->GetCameraManage()->GetCameraName(camera);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The page and the upload plug-in get this path back: the file system's own spelling.
    const std::wstring path = zplat::Utf8ToWide(zplat::NativePath(
        GetRegisterMan()->GetTempFolder() + L"/" + SnapshotFileName(name ? name : L"", tag, now)));
    if (path.empty() || !session->SaveSnapshot(path.c_str(), nullptr)) {
        return std::wstring();
    }
    if (showDialog) {
        CDlgSnapshot preview(path, deleteOnClose, *GetRegisterMan(), DialogOwner());
        preview.DoModal();
    }
    // Also when the preview moved or deleted the file.
    return path;
}

HRESULT CPlovix::SnapshotEx(LONG lCameraKey, LONG lShowDialog, BSTR* pszPath) {
    if (!pszPath) {
        return E_POINTER;
    }
    std::wstring answer;
    IServerKernelMan* kernel = Kernel(this);
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    if (kernel && kernel->GetCameraManage()->HasCamera(camera)) {
        // deleteOnClose is false because the file has to outlive the preview: it is renamed below
        // and its path goes to the page.
        const std::wstring path = MakeSnapshot(camera, lShowDialog != 0, false, std::wstring());
        const std::wstring picture = path + L".bmp";
        DeleteFileW(picture.c_str());
        // MoveFileW does not replace an existing file, so a picture left under the new name has to
        // be gone first. If the snapshot failed, or the preview moved the file away, the answer
        // stays the empty text and the call still returns S_OK.
        if (!path.empty() && MoveFileW(path.c_str(), picture.c_str())) {
            answer = picture;
        }
    }
    *pszPath = NewText(answer.c_str());
    return *pszPath ? S_OK : E_OUTOFMEMORY;
}

// Takes a snapshot without a preview and starts its upload. Snapshot type 1 is the one accepted;
// others give 0 with S_OK. The answer 1 means that the upload was started, not that it arrived: a
// success is reported later through the event that CollectFinishedUploads fires, with the same
// camera and type.
HRESULT CPlovix::Snapshot3(LONG lCameraKey, LONG lSnapType, BSTR pszText, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    *plResult = 0;
    if (!pszText) {
        return E_POINTER;
    }
    IServerKernelMan* kernel = Kernel(this);
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    if (!kernel || lSnapType != 1 || !kernel->GetCameraManage()->HasCamera(camera)) {
        return S_OK;
    }
    const std::wstring path = MakeSnapshot(camera, false, false, L"NuvraUpload");
    *plResult =
        !path.empty() && man_->GetNuvraUploadMan()->StartUpload(camera, 1, path, BstrText(pszText)) ? 1 : 0;
    return S_OK;
}

HRESULT CPlovix::FeedVideoText(LONG lCameraKey, LONG lTextType, BSTR szText, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    *plResult = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    if (!man_ || lTextType != 1 || man_->GetVideoCameraMan()->GetPane(camera) < 0) {
        return S_OK;
    }
    // The text is brought to caption form first, so that the comparison below is made with what an
    // earlier feed stored. info is a local copy and its changes take effect through SetVideoText.
    // Entry 2 is the fed caption, entry 0 the camera name that SetCameraName sets.
    const std::wstring caption = FeedCaption(BstrText(szText));
    VideoTextInfo info = man_->GetVideoCameraMan()->GetVideoText(camera);
    // An unchanged caption is not written again.
    if (info.entries[2].flag == 0 || info.entries[2].text != caption) {
        info.entries[2].flag = 1;
        info.entries[2].text = caption;
        man_->GetVideoCameraMan()->SetVideoText(camera, info);
    }
    *plResult = 1;
    return S_OK;
}

void CPlovix::LogoutAll() {
    if (!man_) {
        return;
    }
    ServerMan::IServerManageEx* servers = man_->GetServerKernelMan()->GetServerManage();
    IServerListMan* list = man_->GetServerListMan();
    // One logout per server; a server that a logout does not remove ends the walk.
    for (int i = 0; i < kPlovixMaxServers; ++i) {
        // The walk asks for the first server again in each round, because a key that was logged
        // out can no longer be asked for its sibling. With servers 5, 6 and 7 it sees 5, then 6,
        // then 7, then 0. The tree and the server list are both told, so they keep the same
        // servers.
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
    // A language ID is 16 bits wide, so the page's number is cut to that before the comparison;
    // 1033 stays 1033.
    const uint16_t language = static_cast<uint16_t>(lLanguage);
    if (languages->GetLanguage() != language) {
        languages->SetLanguage(language);
        if (man_) {
            // Captions and list texts were made in the old language, so they are refreshed before
            // the windows repaint. The windows also set their caption fonts again for the new
            // language.
            man_->GetVideoTextMan()->RefreshAllCaptions();
            man_->GetServerListMan()->RefreshAllTexts();
        }
        if (grid_ && grid_->GetSafeHwnd()) {
            grid_->SetCaptionFont();
            grid_->Invalidate(TRUE);
        }
        if (page_ && page_->GetSafeHwnd()) {
            page_->SetCaptionFont();
            page_->Invalidate(TRUE);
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
    // A page may name only a web address: the tree fetches whatever the prefix names.
    const std::wstring url = BstrText(szURL);
    if (!man_ || !ServerMan::IsDDNSURL(url)) {
        return S_OK;
    }
    // The parser manager's copy is what GetDDNSURL answers and what OnCreate hands to the next
    // tree; the second call changes the tree in use.
    man_->GetServerParserMan()->SetDDNSURL(url);
    man_->GetServerKernelMan()->GetServerManage()->SetDDNSURL(url.c_str());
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

namespace {

// Server states in which the server turned the login down (wrong user or password, refused, user
// locked or expired); the tree does not try such a login again.
bool IsRefusedLogin(int32_t state) {
    using namespace ServerMan;
    // LoginServer replaces a server in one of these states; a server in another state counts as an
    // existing login.
    return state == kServerWrongUser || state == kServerWrongPassword || state == kServerLoginFailed ||
           state == kServerLocked || state == kServerExpired;
}

}  // namespace

// Walks the top-level servers and compares the login each was made with. Host and user match
// without regard to case, the port exactly, and a null host or user counts as empty. 0 means none.
// The state is not looked at, so a server whose login was refused is found too; LoginServer
// depends on that to replace it.
uint32_t CPlovix::FindServer(const std::wstring& address, uint32_t port, const std::wstring& user) {
    if (!man_) {
        return 0;
    }
    ServerMan::IServerManageEx* servers = man_->GetServerKernelMan()->GetServerManage();
    uint32_t key = servers->GetFirstChildServerFromServer(0);
    // The counter ends the walk even if the sibling chain should loop.
    for (int i = 0; key != 0 && i < kPlovixMaxServers; ++i, key = servers->GetNextSibServer(key)) {
        const ServerMan::ServerLoginParam* param = servers->GetServerParam(key);
        if (param && param->port == port && SameIgnoringCase(param->host ? param->host : L"", address) &&
            SameIgnoringCase(param->user ? param->user : L"", user)) {
            return key;
        }
    }
    return 0;
}

// Both Login and LoginEx end here. The answer is 0 for a failed or refused request, -1 when this
// login exists already, and otherwise the new server's key. The port is 64 bits wide so that a
// large number can be checked before it is cut: 65616 would turn into 80.
LONG CPlovix::LoginServer(const std::wstring& address, int64_t port, const std::wstring& user,
                          const std::wstring& password) {
    // A port outside 1..65535 would be cut to 16 bits and reach another server: refused.
    if (!man_ || port < 1 || port > 65535) {
        return 0;
    }
    ServerMan::IServerManageEx* servers = man_->GetServerKernelMan()->GetServerManage();
    if (const uint32_t existing = FindServer(address, static_cast<uint32_t>(port), user)) {
        // A login the server refused is no login: the page may try again with other credentials.
        if (!IsRefusedLogin(servers->GetServerState(existing))) {
            return -1;
        }
        // The old entry has to leave the tree and the list before the new login, or the same
        // address and user would be held twice.
        servers->Logout(existing);
        man_->GetServerListMan()->RemoveServer(existing);
    }
    // param only points into the caller's strings, which outlive the Login call.
    const ServerMan::ServerLoginParam param{address.c_str(), static_cast<uint32_t>(port), user.c_str(),
                                            password.c_str()};
    const uint32_t key = servers->Login(&param, kLoginFlags);
    if (key == 0) {
        return 0;
    }
    // The list is told only after the tree has given a key, so a failed login leaves no entry in
    // it. The range test above makes the cast to 16 bits exact.
    man_->GetServerListMan()->AddServer(key, address, static_cast<uint16_t>(port), user, password);
    return static_cast<LONG>(key);
}

HRESULT CPlovix::Login(BSTR szServer, LONG lPort, BSTR szUser, BSTR szPass, LONG* plKey) {
    if (!plKey) {
        return E_POINTER;
    }
    // The password gets a named copy so that it can be wiped after use; a temporary would be gone
    // before Wipe could reach it.
    std::wstring password = BstrText(szPass);
    *plKey = LoginServer(BstrText(szServer), lPort, BstrText(szUser), password);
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
    // Key 0 logs out of everything and counts as success even when no server was there. A single
    // key must be in the server list, otherwise the answer is 0 and the tree is not asked.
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

// 0 means that no such login exists. A refused login still has a handle, because FindServer does
// not look at the state.
HRESULT CPlovix::GetServerHandle(BSTR szServer, LONG lPort, BSTR szUser, LONG* plKey) {
    if (!plKey) {
        return E_POINTER;
    }
    *plKey =
        static_cast<LONG>(FindServer(BstrText(szServer), static_cast<uint32_t>(lPort), BstrText(szUser)));
    return S_OK;
}

// Gives back the address, port and user of a login; the password is not among the outputs. All
// four pointers are required. The outputs are cleared before the lookup, so when no login is found
// the caller holds null strings and a port of 0 rather than old values. The strings returned
// belong to the caller.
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
                                  static_cast<uint32_t>(lServerKey), BstrText(szName).c_str());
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

HRESULT CPlovix::SetCameraName(LONG lCameraKey, BSTR szName, LONG* plResult) {
    if (plResult) {
        *plResult = 0;
    }
    if (man_) {
        // Only the pane caption's own name changes; the server keeps its name of the camera.
        const uint32_t camera = static_cast<uint32_t>(lCameraKey);
        const std::wstring name = BstrText(szName);
        // The local copy is changed and written back through SetVideoText. Flag 0 means that no
        // own name was set, and then even an equal text is written, so that the flag becomes 1.
        VideoTextInfo info = man_->GetVideoCameraMan()->GetVideoText(camera);
        if (info.entries[0].flag == 0 || info.entries[0].text != name) {
            info.entries[0].flag = 1;
            info.entries[0].text = name;
            man_->GetVideoCameraMan()->SetVideoText(camera, info);
        }
    }
    if (plResult) {
        *plResult = 1;
    }
    return S_OK;
}

HRESULT CPlovix::GetLayoutEx(LONG* plWidth, LONG* plHeight, LONG* plResult) {
    // Only outputs that exist are cleared.
    for (LONG* output : {plWidth, plHeight, plResult}) {
        if (output) {
            *output = 0;
        }
    }
    if (!plWidth || !plHeight || !plResult) {
        return E_POINTER;
    }
    int columns = 0;
    int rows = 0;
    // GetLayoutEx answers false when it has no columns and rows to give; the outputs then keep
    // their zeros.
    if (man_ && man_->GetVideoLayoutMan()->GetLayoutEx(columns, rows)) {
        *plWidth = columns;
        *plHeight = rows;
        *plResult = 1;
    }
    return S_OK;
}

HRESULT CPlovix::GetImageSize(LONG lCameraKey, LONG* plWidth, LONG* plHeight, LONG* plResult) {
    for (LONG* output : {plWidth, plHeight, plResult}) {
        if (output) {
            *output = 0;
        }
    }
    if (!plWidth || !plHeight || !plResult) {
        return E_POINTER;
    }
    // The result is 1 whether or not the control has a model; without one both sizes stay 0.
    if (man_) {
        const auto size = man_->GetVideoSessionMan()->GetVideoSize(static_cast<uint32_t>(lCameraKey));
        *plWidth = size.first;
        *plHeight = size.second;
    }
    *plResult = 1;
    return S_OK;
}

HRESULT CPlovix::GetImageSizeEx(LONG lCameraKey, BSTR* pszSize) {
    if (!pszSize) {
        return E_POINTER;
    }
    // The size goes out as one text, width first: 704 by 576 gives "704,576", and a control
    // without a model gives "0,0".
    const auto size = man_ ? man_->GetVideoSessionMan()->GetVideoSize(static_cast<uint32_t>(lCameraKey))
                           : std::pair<int, int>{0, 0};
    *pszSize = SysAllocString((std::to_wstring(size.first) + L"," + std::to_wstring(size.second)).c_str());
    return S_OK;
}

HRESULT CPlovix::SetMediaMode(LONG lMode, LONG* plResult) {
    if (plResult) {
        *plResult = 0;
    }
    if (man_) {
        IVideoPlayModeMan* playMode = man_->GetVideoPlayModeMan();
        // The drawing bit (1) is read before the change and again after it. Going from mode 3 to 2
        // clears it and rebuilds the sessions, going from 2 to 3 does not. The second reading asks
        // the manager instead of using lMode, so what counts is the mode it really took.
        const bool drew = (playMode->GetMediaMode() & 1) != 0;
        playMode->SetMediaMode(static_cast<uint32_t>(lMode));
        // Sessions that stop drawing are rebuilt, so none keeps its last picture.
        if (drew && (playMode->GetMediaMode() & 1) == 0 && grid_) {
            grid_->ResetSessions();
        }
    }
    if (plResult) {
        *plResult = 1;
    }
    return S_OK;
}

// The codes are 0 for a camera in no pane, 1 and 2 for live video that plays or does not, and 5, 6
// and 7 for playback that plays, is paused or has ended. Which part is asked depends on the play
// mode and, in playback, on the buffer type.
HRESULT CPlovix::GetPlayState(LONG lCameraKey, LONG* plState) {
    if (!plState) {
        return E_POINTER;
    }
    *plState = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    if (!man_ || man_->GetVideoCameraMan()->GetPane(camera) < 0) {
        return S_OK;
    }
    ServerMan::IMediaManageEx* media = man_->GetServerKernelMan()->GetMediaManage();
    switch (man_->GetVideoPlayModeMan()->GetPlayMode()) {
        case 1:
            *plState = media->GetRealTime()->IsRealTimePlaying(camera) ? 1 : 2;
            break;
        case 2:
            // With buffer type 1 the server tree's own state is the answer. With other types
            // frames may wait in the control's buffer, so the control's own pause state is asked
            // first; a paused camera answers 6 whatever its buffer holds.
            if (man_->GetPlayerBufferMan()->GetBufferType() == 1) {
                *plState = media->GetPlayback()->IsPlaybackPaused(camera)    ? 6
                           : media->GetPlayback()->IsPlaybackPlaying(camera) ? 5
                                                                             : 7;
            } else if (man_->GetVideoCameraStateMan()->IsPaused(camera)) {
                *plState = 6;
            } else {
                // Frames still in the buffer keep the camera playing after the server stopped.
                const bool empty =
                    man_->GetPlayerBufferMan()->GetBufferManage()->IsCameraEmpty(static_cast<int>(camera));
                *plState = !media->GetPlayback()->IsPlaybackPlaying(camera) && empty ? 7 : 5;
            }
            break;
        default:
            break;
    }
    return S_OK;
}

HRESULT CPlovix::LoginEx(BSTR szLogin, LONG* plKey) {
    if (!plKey) {
        return E_POINTER;
    }
    *plKey = 0;
    // The deciphered text is needed only until its wide form exists, so it is wiped right after
    // the conversion; the wide form and the fields are wiped at the end, on success and failure
    // alike.
    std::string plain = ServerConn::DecipherWithDeviceKey(zplat::WideToUtf8(BstrText(szLogin)));
    std::wstring text = zplat::Utf8ToWide(plain);
    ServerConn::WipeSecret(plain);
    // Four fields separated by "||": user, password, address, port.
    std::wstring fields[4];
    bool complete = true;
    // The loop stops at the first missing field, and an incomplete text leaves the key at 0
    // without trying a login. "user||word||host||80" has the four fields, "user||word||host" just
    // three.
    for (size_t k = 0; k < 4 && complete; ++k) {
        complete = GetDelimitedField(text, k, L"||", fields[k]);
    }
    if (complete) {
        // A port text that does not start with a number converts to 0, which LoginServer refuses.
        // Read as 64 bits, 65616 is refused as well instead of arriving as 80. Mind the order: the
        // text names user and password first, while LoginServer takes the address first.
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
    return FindPaneLayout(count) != nullptr;
}

bool IsValidGridSide(int side) {
    return side >= 1 && side <= 8;
}

// Gives the smallest listed count above the one passed in: 9 leads to 16, 10 also to 16, and 64 to
// 0, which means that there is none. The list must stay in rising order, because the first larger
// entry wins. A negative count becomes a huge unsigned number and also gives 0.
int NextLayoutCount(int count) {
    // This list is separate from the lookup in FindPaneLayout that IsValidLayoutCount uses, so a
    // new layout has to be added here as well to be reached by stepping.
    static const unsigned kLayouts[] = {1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64};
    for (unsigned layout : kLayouts) {
        if (static_cast<unsigned>(count) < layout) {
            return static_cast<int>(layout);
        }
    }
    return 0;
}

namespace {

// One formatter serves the three functions below. width is a minimum: 7 with fill '0' and width 2
// gives "07", while 123 stays "123". setbase knows 8, 10 and 16, and another base prints decimal;
// 255 in base 16 gives "ff".
template <class T>
std::wstring FormatNumber(T value, wchar_t fill, int width, int base, int precision) {
    std::wostringstream out;
    out << std::setfill(fill) << std::setw(width) << std::setbase(base);
    if (precision != 0) {
        // Precision affects floating-point values only, so for the integer types used below it
        // changes nothing.
        out << std::setprecision(precision) << std::fixed;
    }
    out << value;
    return out.str();
}

}  // namespace

std::wstring NumberToText(uint32_t value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

// Padding goes in front of the sign: -5 with fill '0' and width 4 gives "00-5". In base 16 a
// negative value prints as its unsigned bits, -1 as "ffffffff".
std::wstring IntToText(int value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

std::wstring LongToText(LONG value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

}  // namespace plovix
