#pragma once
// CPlovix: the control a page creates by its ProgID and drives through IPlovix by name or id. It
// offers the event interface as a connection point, embeds as a child window of the page (its model
// lives exactly as long as that window) and keeps its extent as its only persisted property.
#include <cstdint>
#include <string>

#include "platform/com/atl.h"
#include "platform/ui/wnd.h"
#include "plovix/PlovixEvents.h"

namespace ViewerMan {
struct IVideoSession;
}

namespace ServerMan {
struct ServerFlagInfo;
}

namespace plovix {

// Pan and tilt speeds of PTZ commands.
constexpr int kMinPTZSpeed = 1;
constexpr int kMaxPTZSpeed = 100;
constexpr int kDefaultPTZSpeed = 40;

// The library's live objects and server locks (DllCanUnloadNow).
zcom::ModuleLock& Module();

class IPlovixMan;
class CDlgVideo;
class CDlgServer;
class CDlgFullScreen;

class CPlovix : public zcom::DispatchImpl<CPlovix>,
                public IConnectionPointContainer,
                public IOleObject,
                public IPersistPropertyBag,
                public CWnd {
public:
    CPlovix();
    ~CPlovix();
    CPlovix(const CPlovix&) = delete;
    CPlovix& operator=(const CPlovix&) = delete;

    // The methods of IPlovix: ids, names, kinds and help texts, and how each runs.
    static const zcom::DispTable& Table();

    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // IOleObject: in-place activation makes the window a child of the page's window.
    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT GetClientSite(IOleClientSite** site) override;
    HRESULT DoVerb(LONG verb, const MSG* message, IOleClientSite* site, LONG index, HWND parent,
                   const RECT* position) override;
    HRESULT SetExtent(DWORD aspect, const SIZEL* size) override;
    HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT Close(DWORD saveOption) override;

    // IPersistPropertyBag: the extent as "_cx" and "_cy".
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

    CProxy_IPlovixEvents& Events() { return proxy_; }
    // The model and the video grid; null outside the window's life.
    IPlovixMan* Man() const { return man_; }
    CDlgVideo* Grid() const { return grid_; }
    // Puts whichever window is full screen (the grid, else the server page, else the video window of
    // the camera shown alone) into the full-screen host, or parks the host when none is.
    void UpdateFullScreen();
    // Repaints the server page (a server's state text changed).
    void RepaintServerPage();
    // Shows the camera's picture in its pane (its frames have started).
    void ShowCameraVideo(uint32_t camera);
    // Hides the camera's picture until new frames come.
    void ResetCameraVideo(uint32_t camera);
    // Saves the camera's shown picture (BMP) under a new name in the temporary folder and answers its
    // path; empty when the camera shows no picture or the file cannot be written. With `showDialog`
    // the preview runs modally first; with `deleteOnClose` it moves or deletes the file when it ends.
    std::wstring MakeSnapshot(uint32_t camera, bool showDialog, bool deleteOnClose, const std::wstring& tag);

    // The user's privilege record on the camera's top-level server; null when it has none.
    const ServerMan::ServerFlagInfo* GetCameraPrivilege(uint32_t camera) const;
    // Whether the server tree lists the camera (key 0 never names one).
    bool IsListedCamera(uint32_t camera) const;
    // The viewing-time limit in seconds the camera's top-level server sets its user; 0 for none.
    uint32_t GetCameraTimeLimit(uint32_t camera) const;
    // The right (a bit of the denied-rights mask) on the camera's top-level server.
    bool IsCameraRightAllowed(uint32_t camera, uint32_t bit) const;
    bool CanSnapshot(uint32_t camera) const;
    bool CanRecord(uint32_t camera) const;
    bool CanPTZ(uint32_t camera) const;
    bool CanSetQuality(uint32_t camera) const;
    bool CanTalk(uint32_t camera) const;
    bool IsAudioAllowed(uint32_t camera) const;
    // The camera may be steered: the right, and PTZ ability as its server reports it.
    bool IsPTZCapable(uint32_t camera) const;
    // The camera's quality may be changed from here.
    bool IsQualityChangeable(uint32_t camera) const;
    // The camera's resolution code in the page's numbering, or the page's in the camera's (0..255).
    uint32_t ConvertCameraRES(uint32_t camera, uint32_t res) const;

    // IPlovix: version, language, DDNS prefix and servers.
    HRESULT GetVersion(BSTR* pszVersion);
    HRESULT SetLanguage(LONG lLanguage, LONG* plResult);
    HRESULT GetLanguage(LONG* plLanguage);
    HRESULT SetDDNSURL(BSTR szURL, LONG* plResult);
    HRESULT GetDDNSURL(BSTR* pszURL);
    HRESULT Login(BSTR szServer, LONG lPort, BSTR szUser, BSTR szPass, LONG* plKey);
    HRESULT Logout(LONG lServerKey, LONG* plResult);
    HRESULT GetServerHandle(BSTR szServer, LONG lPort, BSTR szUser, LONG* plKey);
    HRESULT GetServerParam(LONG lServerKey, BSTR* pszServer, LONG* plPort, BSTR* pszUser, LONG* plResult);
    HRESULT SetServerName(LONG lServerKey, BSTR szName, LONG* plResult);
    HRESULT LoginEx(BSTR szLogin, LONG* plKey);
    HRESULT SetGroupName(LONG lGroupKey, BSTR szName, LONG* plResult);
    HRESULT SetCameraName(LONG lCameraKey, BSTR szName, LONG* plResult);
    // IPlovix: layout, panes and play.
    HRESULT GetLayoutEx(LONG* plWidth, LONG* plHeight, LONG* plResult);
    HRESULT GetImageSize(LONG lCameraKey, LONG* plWidth, LONG* plHeight, LONG* plResult);
    HRESULT GetImageSizeEx(LONG lCameraKey, BSTR* pszSize);
    HRESULT SetMediaMode(LONG lMode, LONG* plResult);
    HRESULT GetPlayState(LONG lCameraKey, LONG* plState);
    // IPlovix: full screen of the face on show, and the server page instead of the grid.
    HRESULT FullScreen(LONG* plResult);
    HRESULT IsFullScreen(LONG* plResult);
    HRESULT SwitchShowServer(LONG lShowServer, LONG* plResult);
    bool IsShowServer() const { return showServer_; }
    // IPlovix: the setting dialogs (always 1) and a snapshot of the active camera with its preview.
    HRESULT RecordSetting(LONG* plResult);
    HRESULT SnapshotSetting(LONG* plResult);
    HRESULT ActiveXSetting(LONG* plResult);
    HRESULT Snapshot(LONG* plResult);
    // IPlovix: snapshots, their upload and the pane caption a page feeds.
    HRESULT SnapshotEx(LONG lCameraKey, LONG lShowDialog, BSTR* pszPath);
    HRESULT Snapshot3(LONG lCameraKey, LONG lSnapType, BSTR pszText, LONG* plResult);
    HRESULT FeedVideoText(LONG lCameraKey, LONG lTextType, BSTR szText, LONG* plResult);
    // IPlovix: default PTZ speeds, digital output, picture and resolutions.
    HRESULT SetPTZSpeed(LONG lPanSpeed, LONG lTiltSpeed, LONG* plResult);
    // The result pointer may be null: the request alone is wanted.
    HRESULT GetControlDO(LONG lCameraKey, LONG* plResult);
    HRESULT SetControlDO(LONG lCameraKey, LONG lEnable, LONG lInterval, LONG* plResult);
    HRESULT Flip(LONG lCameraKey, LONG* plResult);
    HRESULT Mirror(LONG lCameraKey, LONG* plResult);
    HRESULT SetBCHS(LONG lCameraKey, SHORT sB, SHORT sC, SHORT sH, SHORT sS, LONG* plResult);
    HRESULT GetBCHS(LONG lCameraKey, SHORT* psB, SHORT* psC, SHORT* psH, SHORT* psS, LONG* plResult);
    HRESULT GetBCHSEx(LONG lCameraKey, BSTR* pszBCHS);
    HRESULT GetRESList(LONG lCameraKey, BSTR* pszList);
    HRESULT GetRESName(LONG lCameraKey, SHORT sRes, BSTR* pszName);
    // S_FALSE with 0 for a camera the tree does not know.
    HRESULT CalcRecBPS(LONG lCameraKey, SHORT sRes, SHORT sFps, LONG* plBps);
    // IPlovix: PTZ commands, presets, auto scan and quality. A null result pointer of GetPreset
    // sends the request alone.
    HRESULT PTZControl(LONG lCameraKey, LONG lCmd, LONG lPan, LONG lTilt, LONG* plResult);
    HRESULT GetPreset(LONG lCameraKey, LONG* plResult);
    HRESULT GotoPreset(LONG lCameraKey, LONG lIndex, LONG* plResult);
    HRESULT SwitchAutoScan(LONG lCameraKey, LONG lStart, LONG* plResult);
    HRESULT SetQuality(LONG lCameraKey, SHORT sFps, SHORT sRes, SHORT sBps, LONG* plResult);
    HRESULT GetQuality(LONG lCameraKey, SHORT* psFps, SHORT* psRes, SHORT* psBps, LONG* plResult);
    HRESULT GetQualityEx(LONG lCameraKey, BSTR* pszQuality);
    HRESULT GetRecordQuality(LONG lCameraKey, SHORT* psFps, SHORT* psRes, SHORT* psBps, LONG* plResult);
    HRESULT GetRecordQualityEx(LONG lCameraKey, BSTR* pszQuality);
    int GetPanSpeed() const { return panSpeed_; }
    int GetTiltSpeed() const { return tiltSpeed_; }
    // The PTZ command to send for a command in picture terms: a flipped or mirrored pane exchanges
    // directions; a camera in no pane, or without a session, keeps the command.
    int AdjustPTZDirection(uint32_t camera, int command) const;
    // A rectangle in pixels of a pane of that size mapped to the one the camera must aim at: through
    // the pane's digital zoom and its flipped or mirrored picture.
    RECT MapPTZPosRect(uint32_t camera, int width, int height, RECT rect) const;

    // The key of the logged-in top-level server with that address and user (both without regard to
    // case) and port; 0 when none.
    uint32_t FindServer(const std::wstring& address, uint32_t port, const std::wstring& user);
    // -1 when that server is logged in already, 0 when the tree refuses (or the port is not one),
    // else the new server's key.
    LONG LoginServer(const std::wstring& address, int64_t port, const std::wstring& user,
                     const std::wstring& password);

protected:
    void* Cast(REFIID riid);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* create) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    // Seen only where no child window covers the control (a container's design view).
    void OnPaint() override;

private:
    // Logs out every top-level server, one after the other.
    void LogoutAll();
    // The camera is known and may switch a digital output.
    bool HasDigitalOutput(uint32_t camera);
    // The camera exists, is online and takes preset and auto-scan commands.
    bool TakesPresets(uint32_t camera);
    // The camera's live (or recording) quality with its resolution in the page's numbering.
    bool ReadQuality(uint32_t camera, bool record, uint32_t& fps, uint32_t& res, uint32_t& bps);
    HRESULT QualityOut(LONG lCameraKey, bool record, SHORT* psFps, SHORT* psRes, SHORT* psBps,
                       LONG* plResult);
    HRESULT QualityText(LONG lCameraKey, bool record, BSTR* pszQuality);
    ViewerMan::IVideoSession* Session(uint32_t camera) const;
    // The window that owns the control's modal dialogs: the active one, else the control.
    CWnd* DialogOwner();

    // The FileVersion of the library's own version information; empty without one.
    std::wstring version_;
    IPlovixMan* man_ = nullptr;
    CDlgVideo* grid_ = nullptr;
    CDlgServer* page_ = nullptr;
    CDlgFullScreen* host_ = nullptr;
    // The server page is shown instead of the grid.
    bool showServer_ = false;
    zcom::ConnectionPoint events_;
    CProxy_IPlovixEvents proxy_;
    IOleClientSite* site_ = nullptr;
    // The extent in HIMETRIC (0.01 mm), persisted as "_cx" and "_cy".
    SIZEL extent_{5080, 5080};
    int panSpeed_ = kDefaultPTZSpeed;
    int tiltSpeed_ = kDefaultPTZSpeed;
};

// A statistics value in hundredths as the page reads it: 154 gives 1, 155 gives 2.
uint32_t StatUnits(uint32_t hundredths);

// True without a privilege record, when its denied-rights mask is not marked valid, or when the mask
// lacks the bit.
bool IsRightAllowed(const ServerMan::ServerFlagInfo* privilege, uint32_t bit);

// The record's viewing-time limit in seconds when it marks one valid; 0 otherwise.
uint32_t ViewingTimeLimit(const ServerMan::ServerFlagInfo* privilege);

// A PTZ speed within 1..100.
int ClampPTZSpeed(LONG speed);
// The middle of the camera's recording bit rate range, rounded up to a multiple of 5 from 100 on and
// kept within 5..6000.
uint32_t RecommendedRecordBitrate(uint32_t lower, uint32_t upper);
// The name of a resolution name code; empty for an unknown code.
const wchar_t* ResolutionNameText(uint32_t code);

// The standard layouts' pane counts (1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64).
bool IsValidLayoutCount(int count);
// A custom grid's column or row count: 1 to 8.
bool IsValidGridSide(int side);
// The smallest standard layout larger than the count taken as unsigned; 0 past 64.
int NextLayoutCount(int count);

// The value as text through a wide stream with the fill, width and base; a non-zero precision also
// sets fixed-point notation. The control always passes '0', 1, 10, 0: plain decimal.
std::wstring NumberToText(uint32_t value, wchar_t fill, int width, int base, int precision);
std::wstring IntToText(int value, wchar_t fill, int width, int base, int precision);
std::wstring LongToText(LONG value, wchar_t fill, int width, int base, int precision);

}  // namespace plovix
