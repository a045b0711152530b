// IPlovix: PTZ commands and speeds, presets and auto scan, digital output, picture orientation and
// adjustment, quality, resolutions and the recommended recording bit rate.
#include <set>
#include <string>

#include "media/viewer/IVideoManage.h"
#include "plovix/CameraChecks.h"
#include "plovix/Plovix.h"
#include "plovix/PTZMovement.h"
#include "plovix/PlovixMan.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"

namespace plovix {

namespace {

// The value of GetCameraState that the PTZ and preset methods require before they send anything.
constexpr uint32_t kPlovixPictureCameraOnline = 1;
// The play mode in which PTZControl works. The preset and output methods do not look at the play
// mode.
constexpr int kLivePlay = 1;
// Preset commands of the tree.
constexpr uint32_t kPresetGo = 16;
// Sent without a parameter block by GetPreset; a preset number is needed just for kPresetGo.
constexpr uint32_t kPresetList = 17;
// Auto scan travels through PresetControl as well, which is why its start and stop share the
// numbering of the preset commands.
constexpr uint32_t kAutoScanStart = 18;
constexpr uint32_t kAutoScanStop = 19;
// Capability bit: the camera keeps presets.
constexpr uint32_t kCapabilityPreset = 0x4000;

// Cameras of these types (whole codes) have no auto scan.
bool HasNoAutoScan(uint32_t type) {
    // Both ranges include their ends and differ in length: 0x40000019 has no auto scan, while
    // 0x80000019 is not excluded. The type is compared unmasked, so pass it as the tree reports
    // it.
    return type == 0 || (type >= 0x40000016 && type <= 0x40000019) ||
           (type >= 0x80000016 && type <= 0x80000018) || type == 168 || type == 176 || type == 178;
}

// Cameras of these masked types have no digital output.
constexpr uint32_t kNoOutputTypes[] = {0x8000001Cu, 0x4000001Cu};
// The interval a page's 0 stands for, in seconds.
constexpr uint32_t kDefaultOutputInterval = 60;

// The caller owns the returned string and hands it on to the page. Null means the allocation
// failed, which the callers turn into E_OUTOFMEMORY; an empty text still gives a valid, empty
// string.
BSTR NewBstr(const std::wstring& text) {
    return SysAllocString(text.c_str());
}

}  // namespace

// Compares as LONG and converts afterwards, so a huge value is limited before it could be
// narrowed.
int ClampPTZSpeed(LONG speed) {
    return speed < kMinPTZSpeed   ? kMinPTZSpeed
           : speed > kMaxPTZSpeed ? kMaxPTZSpeed
                                  : static_cast<int>(speed);
}

// Takes the middle of the two limits, rounds it up to a multiple of 5 from 100 on, and keeps the
// answer within 5 to 6000. Limits 99 and 104 give 101 and then 105; limits 90 and 104 give 97,
// which stays as it is; two zeros give 5.
uint32_t RecommendedRecordBitrate(uint32_t lower, uint32_t upper) {
    uint32_t average = (lower + upper) / 2;
    // The remainder test keeps exact multiples unchanged: without it 150 would become 155.
    if (average >= 100 && average % 5 != 0) {
        average += 5 - average % 5;
    }
    if (average <= 5) {
        return 5;
    }
    // The cap is applied after the rounding, and since 6000 is itself a multiple of 5 the result
    // stays rounded.
    return average >= 6000 ? 6000 : average;
}

// Maps codes 0 to 14 to a display name by position, so the order of the table is part of its
// meaning: code 8 is 720P. Neighbouring codes may share a name. The answer is never null and
// points to static text that must not be freed.
const wchar_t* ResolutionNameText(uint32_t code) {
    static const wchar_t* const kNames[] = {L"",       L"QCIF/QQVGA", L"QCIF/QQVGA", L"CIF/QVGA", L"CIF/QVGA",
                                            L"D1/VGA", L"D1/VGA",     L"HD",         L"720P",     L"960P",
                                            L"SXGA",   L"1080P",      L"3MP",        L"5MP",      L"8MP"};
    // Code 0 and any code from 15 on give the empty text.
    return code < std::size(kNames) ? kNames[code] : L"";
}

// Sets the speeds that PTZControl falls back on when it is called with a speed of 0. They belong
// to the control, not to a camera, and out-of-range values are limited rather than refused.
HRESULT CPlovix::SetPTZSpeed(LONG lPanSpeed, LONG lTiltSpeed, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    panSpeed_ = ClampPTZSpeed(lPanSpeed);
    tiltSpeed_ = ClampPTZSpeed(lTiltSpeed);
    *plResult = 1;
    return S_OK;
}

// Runs the checks from cheap to specific, then fills in the speeds, adapts the direction to the
// picture and sends the command. A refusal is not a COM error: the method answers S_OK and leaves
// the result at 0.
HRESULT CPlovix::PTZControl(LONG lCameraKey, LONG lCmd, LONG lPan, LONG lTilt, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    *plResult = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    // man_ is tested before it is used for the play mode, so a control without a root simply
    // answers 0.
    if (camera == 0 || !man_ || man_->GetVideoPlayModeMan()->GetPlayMode() != kLivePlay) {
        return S_OK;
    }
    ServerMan::ICameraManageEx* cameras = man_->GetServerKernelMan()->GetCameraManage();
    // The command is checked as the page gave it, before any change of direction, and an unknown
    // camera is turned away before its state, type and capability are read.
    if (!cameras->HasCamera(camera) || cameras->GetCameraState(camera) != kPlovixPictureCameraOnline ||
        !IsPTZCapable(camera) ||
        !IsPTZCommandAllowed(cameras->GetCameraType(camera), cameras->GetCameraCapability(camera), lCmd)) {
        return S_OK;
    }
    // A speed of 0 means the stored one, so 0 cannot be used to ask for no movement. The pan and
    // tilt speeds fall back independently.
    const int pan = ClampPTZSpeed(lPan == 0 ? panSpeed_ : lPan);
    const int tilt = ClampPTZSpeed(lTilt == 0 ? tiltSpeed_ : lTilt);
    // Turns the direction to match what the user sees, since the picture may be flipped or
    // mirrored on screen.
    const int command = AdjustPTZDirection(camera, static_cast<int>(lCmd));
    *plResult =
        man_->GetServerKernelMan()->GetOnlineCmdManage()->PTZControl(
            camera, static_cast<uint32_t>(command), static_cast<uint32_t>(pan), static_cast<uint32_t>(tilt))
            ? 1
            : 0;
    return S_OK;
}

HRESULT CPlovix::GetPreset(LONG lCameraKey, LONG* plResult) {
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    // IsListedCamera has to stay first: the terms after it use man_ without a check of their own.
    // The request itself is the last term, so it is sent just when everything before it holds.
    const bool asked =
        IsListedCamera(camera) &&
        man_->GetServerKernelMan()->GetCameraManage()->GetCameraState(camera) == kPlovixPictureCameraOnline &&
        IsPTZCapable(camera) &&
        man_->GetServerKernelMan()->GetOnlineCmdManage()->PresetControl(camera, kPresetList, nullptr);
    // Called without a result pointer when the active camera changes: only the request matters.
    if (plResult) {
        *plResult = asked ? 1 : 0;
    }
    return S_OK;
}

// The common gate for GotoPreset and SwitchAutoScan: the camera must be listed, online and PTZ
// capable, and must keep presets either by its type or by its capability bit.
bool CPlovix::TakesPresets(uint32_t camera) {
    if (!IsListedCamera(camera)) {
        return false;
    }
    // man_ is used unchecked from here on, relying on the early return above.
    ServerMan::ICameraManageEx* cameras = man_->GetServerKernelMan()->GetCameraManage();
    const uint32_t type = cameras->GetCameraType(camera);
    return cameras->GetCameraState(camera) == kPlovixPictureCameraOnline && IsPTZCapable(camera) &&
           (IsFullPTZCameraType(type) || IsPTZCameraType(type) ||
            (cameras->GetCameraCapability(camera) & kCapabilityPreset) != 0);
}

HRESULT CPlovix::GotoPreset(LONG lCameraKey, LONG lIndex, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    *plResult = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    // Preset numbers start at 1. There is no upper limit here; a number that PresetControl refuses
    // shows up as result 0.
    if (lIndex < 1 || !TakesPresets(camera)) {
        return S_OK;
    }
    // Also tells the callers of TakesPresets apart from it: once that gate has passed, the root
    // may be used directly.
    ServerMan::IOnlineCmdManageEx* online = man_->GetServerKernelMan()->GetOnlineCmdManage();
    // A running movement would carry the camera past the preset.
    online->PTZControl(camera, static_cast<uint32_t>(kPTZStop), 0, 0);
    // The parameter block lives on the stack, so it is valid for the duration of the PresetControl
    // call.
    ServerMan::PresetParam preset;
    preset.number = static_cast<int32_t>(lIndex);
    *plResult = online->PresetControl(camera, kPresetGo, &preset) ? 1 : 0;
    return S_OK;
}

HRESULT CPlovix::SwitchAutoScan(LONG lCameraKey, LONG lStart, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    *plResult = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    // TakesPresets must be asked first, because the type lookup after it goes through man_
    // unchecked.
    if (!TakesPresets(camera) ||
        HasNoAutoScan(man_->GetServerKernelMan()->GetCameraManage()->GetCameraType(camera))) {
        return S_OK;
    }
    *plResult = man_->GetServerKernelMan()->GetOnlineCmdManage()->PresetControl(
                    camera, lStart == 1 ? kAutoScanStart : kAutoScanStop, nullptr)
                    ? 1
                    : 0;
    return S_OK;
}

// Excludes by type: a listed camera counts as having an output unless its masked type is one of
// the two in kNoOutputTypes.
bool CPlovix::HasDigitalOutput(uint32_t camera) {
    if (!IsListedCamera(camera)) {
        return false;
    }
    // Masked before the comparison, unlike the type given to HasNoAutoScan, so the entries of
    // kNoOutputTypes must be written in masked form.
    const uint32_t type =
        MaskedCameraType(man_->GetServerKernelMan()->GetCameraManage()->GetCameraType(camera));
    return type != kNoOutputTypes[0] && type != kNoOutputTypes[1];
}

HRESULT CPlovix::GetControlDO(LONG lCameraKey, LONG* plResult) {
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    // The output is asked for whether or not the camera is PTZ capable; being listed and not
    // excluded by type is enough.
    const bool asked =
        HasDigitalOutput(camera) && man_->GetServerKernelMan()->GetOnlineCmdManage()->GetControlDO(camera);
    // Called without a result pointer when the active camera changes: only the request matters.
    if (plResult) {
        *plResult = asked ? 1 : 0;
    }
    return S_OK;
}

HRESULT CPlovix::SetControlDO(LONG lCameraKey, LONG lEnable, LONG lInterval, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    ServerMan::ControlDO output;
    // Any nonzero value from the page is sent as 1.
    output.enable = lEnable != 0 ? 1 : 0;
    // An interval of 0 becomes 60 and one of 10 stays 10.
    output.interval = lInterval == 0 ? kDefaultOutputInterval : static_cast<uint32_t>(lInterval);
    *plResult = HasDigitalOutput(camera) &&
                        man_->GetServerKernelMan()->GetOnlineCmdManage()->SetControlDO(camera, &output)
                    ? 1
                    : 0;
    return S_OK;
}

// Null both without a root and when the session manager has no session for the camera, so callers
// need a single test.
ViewerMan::IVideoSession* CPlovix::Session(uint32_t camera) const {
    return man_ ? man_->GetVideoSessionMan()->GetSession(camera) : nullptr;
}

// Leaves the command unchanged unless the camera is in a pane and has a session, as there is no
// picture orientation to follow otherwise.
int CPlovix::AdjustPTZDirection(uint32_t camera, int command) const {
    ViewerMan::IVideoSession* session =
        man_ && man_->GetVideoCameraMan()->GetPane(camera) >= 0 ? Session(camera) : nullptr;
    return session ? RemapPTZDirection(command, session->GetFlip(), session->GetMirror()) : command;
}

// Converts a rectangle drawn on the visible picture into the camera's own picture: first it is
// moved to allow for the zoom, then reflected for the orientation. The size stays the same
// throughout. Without a pane, a session or a positive picture size the rectangle comes back
// untouched.
RECT CPlovix::MapPTZPosRect(uint32_t camera, int width, int height, RECT rect) const {
    ViewerMan::IVideoSession* session =
        man_ && man_->GetVideoCameraMan()->GetPane(camera) >= 0 ? Session(camera) : nullptr;
    // Besides the missing session this rules out a width or height of 0, by which the zoom step
    // divides.
    if (!session || width <= 0 || height <= 0) {
        return rect;
    }
    // The zoomed part is in ten-thousandths of the picture.
    const RECT zoom = session->GetZoomRect();
    // An empty or inverted zoom part means there is nothing to correct for.
    if (zoom.right > zoom.left && zoom.bottom > zoom.top) {
        const int cx = (rect.left + rect.right) / 2;
        const int cy = (rect.top + rect.bottom) / 2;
        // Moves the centre toward the picture's middle by the zoom factor. With width 1000, zoom
        // from 0 to 5000 and cx 100, the first term gives 50, the last adds 250 for the zoom's own
        // offset, and dx is 50 - 100 + 250 = 200. The new centre 300 is half as far from the
        // middle, 500, as 100 was.
        const int dx =
            static_cast<int>((zoom.left + static_cast<double>(cx) * (zoom.right - zoom.left) / width) *
                             width * 0.0001) -
            cx + static_cast<int>(width / 2 - (zoom.left + zoom.right) * width * 0.00005);
        // The same calculation for the vertical axis, with the height and the zoom's top and
        // bottom.
        const int dy =
            static_cast<int>((zoom.top + static_cast<double>(cy) * (zoom.bottom - zoom.top) / height) *
                             height * 0.0001) -
            cy + static_cast<int>(height / 2 - (zoom.top + zoom.bottom) * height * 0.00005);
        rect = RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
    // The flip is a half turn, so it reverses both axes, and the mirror reverses x once more. Flip
    // alone gives x and y, mirror alone gives x, and both together give y.
    bool x = session->GetFlip() != session->GetMirror();
    bool y = session->GetFlip();
    ServerMan::ICameraManageEx* cameras = man_->GetServerKernelMan()->GetCameraManage();
    const uint32_t type = cameras->GetCameraType(camera);
    // A camera mounted upside down reports video mode 1.
    if (type != 17 && type != 145 && cameras->GetVideoMode(camera) == 1) {
        // The mounting adds another half turn, which cancels a flip: with flip on and mirror off,
        // x and y both go from true to false. Types 17 and 145 are left out of this.
        x = !x;
        y = !y;
    }
    if (x) {
        // The edges trade places so that left stays below right: with width 1000, 100 to 200
        // becomes 800 to 900.
        rect = RECT{width - rect.right, rect.top, width - rect.left, rect.bottom};
    }
    if (y) {
        rect = RECT{rect.left, height - rect.bottom, rect.right, height - rect.top};
    }
    return rect;
}

// The visible effect is top and bottom changing places. A second call restores the picture, since
// both settings are toggled.
HRESULT CPlovix::Flip(LONG lCameraKey, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    ViewerMan::IVideoSession* session = Session(static_cast<uint32_t>(lCameraKey));
    // Turning by half a turn also swaps left and right; the mirror swaps them back.
    if (session) {
        // Both settings have to change together; changing the flip alone would turn the picture by
        // half a turn. They are toggled from the session's current values, so an earlier Mirror
        // call is kept.
        session->SetFlip(!session->GetFlip());
        session->SetMirror(!session->GetMirror());
    }
    *plResult = session ? 1 : 0;
    return S_OK;
}

HRESULT CPlovix::Mirror(LONG lCameraKey, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    // No list check is needed: a key without a session gives null and the result 0.
    ViewerMan::IVideoSession* session = Session(static_cast<uint32_t>(lCameraKey));
    if (session) {
        session->SetMirror(!session->GetMirror());
    }
    *plResult = session ? 1 : 0;
    return S_OK;
}

// Stores the values in the manager first and then applies them to a running session. The result
// tells whether they were stored, so it is 1 for a listed camera that has no session at the
// moment.
HRESULT CPlovix::SetBCHS(LONG lCameraKey, SHORT sB, SHORT sC, SHORT sH, SHORT sS, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    *plResult = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    const IVideoBCHSMan::BCHS values{sB, sC, sH, sS};
    // If the manager refuses the values the session is not touched, which keeps the stored and the
    // shown settings alike.
    if (!IsListedCamera(camera) || !man_->GetVideoBCHSMan()->SetBCHS(camera, values)) {
        return S_OK;
    }
    if (ViewerMan::IVideoSession* session = Session(camera)) {
        session->SetBCHS(sB, sC, sH, sS);
    }
    *plResult = 1;
    return S_OK;
}

HRESULT CPlovix::GetBCHS(LONG lCameraKey, SHORT* psB, SHORT* psC, SHORT* psH, SHORT* psS, LONG* plResult) {
    // Outputs are cleared only when they all exist: a null one is refused before any is written.
    if (!psB || !psC || !psH || !psS || !plResult) {
        return E_POINTER;
    }
    *psB = *psC = *psH = *psS = 0;
    *plResult = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    // An unlisted camera leaves the zeros written above and result 0, so the page can tell it from
    // a camera whose values really are 0.
    if (!IsListedCamera(camera)) {
        return S_OK;
    }
    const IVideoBCHSMan::BCHS values = man_->GetVideoBCHSMan()->GetBCHS(camera);
    *psB = static_cast<SHORT>(values.brightness);
    *psC = static_cast<SHORT>(values.contrast);
    *psH = static_cast<SHORT>(values.hue);
    *psS = static_cast<SHORT>(values.saturation);
    *plResult = 1;
    return S_OK;
}

// Gives the four values as one text in the order brightness, contrast, hue, saturation, for
// example 50,60,70,80. There is no result flag.
HRESULT CPlovix::GetBCHSEx(LONG lCameraKey, BSTR* pszBCHS) {
    if (!pszBCHS) {
        return E_POINTER;
    }
    IVideoBCHSMan::BCHS values;
    // Key 0 or a missing root leaves the values of a default-constructed BCHS, which are written
    // out like any others.
    if (lCameraKey != 0 && man_) {
        values = man_->GetVideoBCHSMan()->GetBCHS(static_cast<uint32_t>(lCameraKey));
    }
    *pszBCHS = NewBstr(std::to_wstring(values.brightness) + L"," + std::to_wstring(values.contrast) + L"," +
                       std::to_wstring(values.hue) + L"," + std::to_wstring(values.saturation));
    return *pszBCHS ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPlovix::SetQuality(LONG lCameraKey, SHORT sFps, SHORT sRes, SHORT sBps, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    *plResult = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    // The only gate before man_ is used, so it must stay ahead of the calls below.
    if (!IsQualityChangeable(camera)) {
        return S_OK;
    }
    ServerMan::CameraQuality quality;
    quality.bitrate = static_cast<uint16_t>(sBps);
    // The page's resolution code is converted for this camera before it is sent; ReadQuality runs
    // the stored code through the same conversion on the way back. Going through uint16_t keeps
    // the SHORT from being sign-extended.
    quality.resolution = static_cast<uint8_t>(ConvertCameraRES(camera, static_cast<uint16_t>(sRes)));
    quality.frameRate = static_cast<uint8_t>(sFps);
    *plResult = man_->GetServerKernelMan()->GetCameraManage()->SetQuality(camera, quality) ? 1 : 0;
    return S_OK;
}

// The single source for all four quality getters; record picks the recording quality instead of
// the current one. On false the three outputs are not written, so callers must set them
// beforehand.
bool CPlovix::ReadQuality(uint32_t camera, bool record, uint32_t& fps, uint32_t& res, uint32_t& bps) {
    if (!man_) {
        return false;
    }
    ServerMan::ICameraManageEx* cameras = man_->GetServerKernelMan()->GetCameraManage();
    const ServerMan::CameraQuality* quality =
        record ? cameras->GetRecordQuality(camera) : cameras->GetQuality(camera);
    if (!quality) {
        return false;
    }
    fps = quality->frameRate;
    res = ConvertCameraRES(camera, quality->resolution);
    bps = quality->bitrate;
    return true;
}

// Common body of GetQuality and GetRecordQuality. A camera without a quality record gives S_OK,
// zeros and result 0.
HRESULT CPlovix::QualityOut(LONG lCameraKey, bool record, SHORT* psFps, SHORT* psRes, SHORT* psBps,
                            LONG* plResult) {
    // A null output is refused before any is written.
    if (!psFps || !psRes || !psBps || !plResult) {
        return E_POINTER;
    }
    *psFps = *psRes = *psBps = 0;
    *plResult = 0;
    uint32_t fps = 0;
    uint32_t res = 0;
    uint32_t bps = 0;
    if (ReadQuality(static_cast<uint32_t>(lCameraKey), record, fps, res, bps)) {
        *psFps = static_cast<SHORT>(fps);
        *psRes = static_cast<SHORT>(res);
        *psBps = static_cast<SHORT>(bps);
        *plResult = 1;
    }
    return S_OK;
}

// Common body of the two text getters, in the order frame rate, resolution, bit rate. The zeros
// set here matter because the answer of ReadQuality is ignored.
HRESULT CPlovix::QualityText(LONG lCameraKey, bool record, BSTR* pszQuality) {
    if (!pszQuality) {
        return E_POINTER;
    }
    uint32_t fps = 0;
    uint32_t res = 0;
    uint32_t bps = 0;
    // Key 0 and a camera without a record read as zeros.
    ReadQuality(static_cast<uint32_t>(lCameraKey), record, fps, res, bps);
    *pszQuality = NewBstr(std::to_wstring(fps) + L"," + std::to_wstring(res) + L"," + std::to_wstring(bps));
    return *pszQuality ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPlovix::GetQuality(LONG lCameraKey, SHORT* psFps, SHORT* psRes, SHORT* psBps, LONG* plResult) {
    return QualityOut(lCameraKey, false, psFps, psRes, psBps, plResult);
}

HRESULT CPlovix::GetRecordQuality(LONG lCameraKey, SHORT* psFps, SHORT* psRes, SHORT* psBps, LONG* plResult) {
    return QualityOut(lCameraKey, true, psFps, psRes, psBps, plResult);
}

HRESULT CPlovix::GetQualityEx(LONG lCameraKey, BSTR* pszQuality) {
    return QualityText(lCameraKey, false, pszQuality);
}

HRESULT CPlovix::GetRecordQualityEx(LONG lCameraKey, BSTR* pszQuality) {
    return QualityText(lCameraKey, true, pszQuality);
}

HRESULT CPlovix::GetRESList(LONG lCameraKey, BSTR* pszList) {
    if (!pszList) {
        return E_POINTER;
    }
    // The set sorts the codes and drops duplicates: a list of 8, 5, 8 comes out as 5,8.
    std::set<uint32_t> codes;
    if (man_) {
        const ServerMan::CountedList* list =
            man_->GetServerKernelMan()->GetCameraManage()->GetRESList(static_cast<uint32_t>(lCameraKey));
        // A missing list and one without values both end in an empty text, which is still a
        // success.
        if (list && list->values) {
            codes.insert(list->values, list->values + list->count);
        }
    }
    std::wstring text;
    for (uint32_t code : codes) {
        // The comma goes in front of every code but the first, so none is left over at the end.
        text += (text.empty() ? L"" : L",") + std::to_wstring(code);
    }
    *pszList = NewBstr(text);
    return *pszList ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPlovix::GetRESName(LONG lCameraKey, SHORT sRes, BSTR* pszName) {
    if (!pszName) {
        return E_POINTER;
    }
    // The tree turns the camera's own resolution value into a general code, and ResolutionNameText
    // then names that code. Without a root code 0 is used, which gives an empty name.
    const uint32_t code = man_ ? man_->GetServerKernelMan()->GetCameraManage()->GetRESName(
                                     static_cast<uint32_t>(lCameraKey), static_cast<uint32_t>(sRes))
                               : 0;
    *pszName = NewBstr(ResolutionNameText(code));
    return *pszName ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPlovix::CalcRecBPS(LONG lCameraKey, SHORT sRes, SHORT sFps, LONG* plBps) {
    if (!plBps) {
        return E_POINTER;
    }
    *plBps = 0;
    const uint32_t camera = static_cast<uint32_t>(lCameraKey);
    if (!IsListedCamera(camera)) {
        // Differs from the other methods, which answer S_OK for an unlisted camera: here there is
        // no separate result flag, so S_FALSE marks the 0 as no recommendation.
        return S_FALSE;
    }
    ServerMan::ICameraManageEx* cameras = man_->GetServerKernelMan()->GetCameraManage();
    // The limits depend on the resolution and the frame rate together. Limits of 1000 and 3005
    // average to 2002 and give 2005.
    const uint32_t res = static_cast<uint32_t>(sRes);
    const uint32_t fps = static_cast<uint32_t>(sFps);
    *plBps = static_cast<LONG>(RecommendedRecordBitrate(cameras->GetBitrateLower(camera, res, fps),
                                                        cameras->GetBitrateUpper(camera, res, fps)));
    return S_OK;
}

}  // namespace plovix
