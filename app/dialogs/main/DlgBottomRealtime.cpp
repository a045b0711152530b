/*
 * Drives the bottom bar of the live view, where control clicks and menu commands become changes to
 * the play settings, layouts, preset layouts and microphone volume. The bar registers itself as a
 * sink with the managers that hold those values, and its On... handlers read the current value
 * back and redraw the matching control. OnInitDialog calls the same handlers once to show the
 * starting state. OnCommand sorts the bar's own ids first, then layout and preset commands, and
 * leaves the rest to the base class. The log list in the middle is also used by m_helper and by
 * the background drawing.
 */
#include "app/dialogs/main/DlgBottomRealtime.h"

#include "app/core/InitializeMan.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/admin/DlgSMSCheck.h"
#include "app/dialogs/media/PaneCommands.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/playback/IRecordRTMan.h"
#include "app/model/playback/RecordMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

namespace {

constexpr int kPrevPage = 2598;
constexpr int kNextPage = 2599;
constexpr int kAutoPage = 2600;
constexpr int kLogList = 2602;
constexpr int kRecord = 2668;
constexpr int kMic = 2796;
constexpr int kMicVolume = 2797;
constexpr int kPresetLayouts = 2853;
constexpr int kCameraSearch = 2870;
constexpr int kStreamPreference = 2901;
constexpr int kBottomRealtimeFullScreen = 2652;

constexpr UINT kCameraSearchCommand = 32824;
constexpr UINT kPresetLayoutSettings = 32850;
constexpr UINT kStartPresetLayouts = 32851;
constexpr UINT kStopPresetLayouts = 32852;
constexpr UINT kMicSingle = 32833;
constexpr UINT kMicMulti = 32834;
constexpr UINT kMicClose = 32835;
constexpr COLORREF kBottomRealtimeWhite = 0xFFFFFF;

// The right-hand group keeps its distance from the right edge; only the log widens.
CBottomBarBase::Geometry LiveGeometry() {
    CBottomBarBase::Geometry geometry;
    geometry.moved = {kMic, kMicVolume, 2646, 2656, 2647, 2666, 2667};
    geometry.stretched = {kLogList};
    geometry.lockExempt = kBottomRealtimeFullScreen;
    return geometry;
}

}  // namespace

// The helper gets the address of m_logList and a factory for the SMS check dialog, so that dialog
// is not created here. Registration happens before the window exists, which is why handlers such
// as OnPlayMic test m_hWnd before touching a control.
CDlgBottomRealtime::CDlgBottomRealtime(CWnd* parent)
    : CBottomBarBase(141, parent, LiveGeometry()),
      m_helper(std::make_unique<CBottomRealTimeHelper>(
          &m_logList, [](CSMSCheckSink* sink) { return std::make_unique<CDlgSMSCheck>(sink, nullptr); })),
      m_micVolumeMan(GetMicVolumeMan()) {
    IPLaySettingMan* settings = Settings();
    zelk::RegisterSink<IRTPlayPreviewSink>(settings, this);
    zelk::RegisterSink<IRTPlayRecordSink>(settings, this);
    zelk::RegisterSink<IRTPlayAutoPageSink>(settings, this);
    zelk::RegisterSink<IPlayRTRealtimeSink>(settings, this);
    zelk::RegisterSink<IPlayMicSink>(settings, this);
    zelk::RegisterSink<IMicVolumeSink>(m_micVolumeMan, this);
    zelk::RegisterSink<IRecordNoticeSink>(GetRecordMan(), this);
}

// Takes back the same seven registrations the constructor made, so that no manager keeps a pointer
// to a destroyed bar. A sink added there needs its counterpart here.
CDlgBottomRealtime::~CDlgBottomRealtime() {
    IPLaySettingMan* settings = Settings();
    zelk::UnregisterSink<IRTPlayPreviewSink>(settings, this);
    zelk::UnregisterSink<IRTPlayRecordSink>(settings, this);
    zelk::UnregisterSink<IRTPlayAutoPageSink>(settings, this);
    zelk::UnregisterSink<IPlayRTRealtimeSink>(settings, this);
    zelk::UnregisterSink<IPlayMicSink>(settings, this);
    zelk::UnregisterSink<IMicVolumeSink>(m_micVolumeMan, this);
    zelk::UnregisterSink<IRecordNoticeSink>(GetRecordMan(), this);
    // The helper was given the address of m_logList, so it is released here, while the bar's
    // members still exist.
    m_helper.reset();
}

void CDlgBottomRealtime::DoDataExchange(CDataExchange* dx) {
    CBottomBarBase::DoDataExchange(dx);
    DDX_Control(dx, kRecord, m_record);
    DDX_Control(dx, kPrevPage, m_prevPage);
    DDX_Control(dx, kNextPage, m_nextPage);
    DDX_Control(dx, kAutoPage, m_autoPage);
    DDX_Control(dx, kPresetLayouts, m_presetLayouts);
    DDX_Control(dx, kCameraSearch, m_cameraSearch);
    DDX_Control(dx, kMic, m_mic);
    DDX_Control(dx, kMicVolume, m_micVolume);
    DDX_Control(dx, kStreamPreference, m_streamPreference);
    DDX_Control(dx, kLogList, m_logList);
}

BOOL CDlgBottomRealtime::OnInitDialog() {
    CBottomBarBase::OnInitDialog();
    for (CZkButtonST* button : {&m_prevPage, &m_nextPage, &m_presetLayouts, &m_cameraSearch})
        SkinButton(button, 4, 1);
    for (CZkButtonST* button : {&m_record, &m_autoPage, &m_streamPreference})
        SkinButton(button, 4, 2);
    SkinButton(&m_mic, 4, 3);
    SkinControl(&m_logList);
    SkinVolumeBar(m_micVolume);
    // The maximum must be known before OnMicVolume below sets the position.
    if (m_micVolumeMan != nullptr)
        m_micVolume.SetMaxValue(m_micVolumeMan->GetMaxVolume());

    // These handlers normally answer notifications. They are called here by hand because the
    // values were set before the controls existed, and the layout follows once the controls show
    // their state.
    OnPlayAudio();
    OnAudioMode();
    ShowPreview();
    OnRTPlayRecord();
    OnRTPlayAutoPage();
    OnVolume();
    OnPlayMic();
    OnMicVolume();
    OnPlayRTRealtime();
    Relayout();
    m_helper->CreateSMSCheckDialog();
    RegisterPaneList(&m_logList);
    return TRUE;
}

void CDlgBottomRealtime::OnDestroy() {
    // The list is withdrawn before the base class handles the destruction, while its window still
    // exists.
    UnregisterPaneList(&m_logList);
    CBottomBarBase::OnDestroy();
}

void CDlgBottomRealtime::OnRTPlayRecord() {
    if (Settings() == nullptr)
        return;
    static const std::wstring kStopRecordWaits = L"IDS_STOP_RECORD_WAITS";
    static const std::wstring kStopRecordMinuteKept = L"IDS_STOP_RECORD_MINUTEKEPT";
    // The text for stopping depends on the recorder, and waiting is tested first: if it is both
    // waiting and keeping the minute, the text for waiting is used. Without a recorder the plain
    // text serves. The two extra keys are static objects because stop is a reference to one of the
    // candidates, not a copy.
    IRecordRTMan* records = GetRecordRTMan();
    const std::wstring& stop = records == nullptr        ? IDS_STOP_RECORD
                               : records->IsWaiting()    ? kStopRecordWaits
                               : records->IsMinuteKept() ? kStopRecordMinuteKept
                                                         : IDS_STOP_RECORD;
    ShowToggle(m_record, Settings()->GetRTPlayRecord(), stop, IDS_RECORD);
}

void CDlgBottomRealtime::OnRTPlayAutoPage() {
    if (Settings() != nullptr)
        ShowToggle(m_autoPage, Settings()->GetRTPlayAutoPage(), IDS_STOP_AUTOPAGE, IDS_AUTOPAGE);
}

void CDlgBottomRealtime::OnPlayRTRealtime() {
    if (Settings() != nullptr)
        ShowToggle(m_streamPreference, Settings()->GetPlayRTRealtime() != 0, IDS_SMOOTHFIRST,
                   IDS_REALTIMEFIRST);
}

void CDlgBottomRealtime::OnPlayMic() {
    if (Settings() == nullptr || m_mic.m_hWnd == nullptr)
        return;
    static const std::wstring* const kTips[] = {&IDS_MICCLOSE, &IDS_MICSINGLE, &IDS_MICMULTI};
    const int mode = Settings()->GetPlayMic();
    // The mode indexes kTips, so a value outside 0 to 2 must be dropped before that. Mode 2, for
    // example, gives button state 2 and the IDS_MICMULTI tip, while mode 0 turns the active look
    // of the volume bar off.
    if (mode < 0 || mode > 2)
        return;
    m_mic.SetState(UINT(mode));
    m_mic.SetToolTipText(GetLangText(*kTips[mode]), TRUE);
    SetVolumeLook(m_micVolume, mode != 0);
}

void CDlgBottomRealtime::OnMicVolume() {
    if (m_micVolumeMan != nullptr && m_micVolume.m_hWnd != nullptr)
        m_micVolume.SetValue(m_micVolumeMan->GetVolume());
}

void CDlgBottomRealtime::ShowLayoutMenu(int x, int y) {
    ShowRealtimeLayoutMenu(x, y, this);
}

void CDlgBottomRealtime::OnLayoutCommand(int count) {
    IModuleConfigMan* modules = GetModuleConfigMan();
    ILayoutMan* layout = GetLayoutMan();
    // A layout that the module configuration does not allow is ignored without a message.
    if (modules != nullptr && layout != nullptr && modules->IsRTLayoutAllowed(count))
        layout->SetLayout(count, true);
}

// Automatic paging and automatic preset layouts exclude each other: starting one stops the other.
void CDlgBottomRealtime::OnAutoPageClick() {
    bool turnOn = false;
    IPLaySettingMan* settings = Settings();
    // The settings are tested first, so the button is not asked about a click that could not be
    // carried out. turnOn is used only after ClickedToggle has returned true.
    if (settings == nullptr || !ClickedToggle(m_autoPage, &turnOn))
        return;
    // Preset layouts are stopped before paging starts, so the two do not overlap. Turning paging
    // off leaves the presets as they are.
    if (turnOn) {
        if (IPresetLayoutMan* presets = GetPresetLayoutMan())
            presets->SetAutoEnable(false);
    }
    settings->SetRTPlayAutoPage(turnOn);
}

// Handles starting, stopping and picking a preset by number. Starting stops automatic paging
// first, the mirror image of OnAutoPageClick.
void CDlgBottomRealtime::OnPresetLayoutCommand(int command) {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    if (presets == nullptr)
        return;
    if (command == int(kStartPresetLayouts)) {
        if (Settings() != nullptr)
            Settings()->SetRTPlayAutoPage(false);
        presets->SetAutoEnable(true);
    } else if (command == int(kStopPresetLayouts)) {
        presets->SetAutoEnable(false);
    } else {
        const int number = GetPresetLayoutIndexFromCommand(command);
        // Numbers count from 1 to 32, and a number without a stored preset does nothing. For a
        // valid one the automatic change is switched off first, so that it does not replace the
        // layout just picked.
        if (number >= 1 && number <= 32 && presets->HasPresetLayout(number)) {
            presets->SetAutoEnable(false);
            presets->SelectPresetLayout(number);
        }
    }
}

// Only the low word of wParam is examined, so the notification code plays no part in these cases.
// A recognised command returns TRUE even when a missing manager kept it from doing anything.
BOOL CDlgBottomRealtime::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    IPLaySettingMan* settings = Settings();
    bool turnOn = false;
    switch (id) {
        case kRecord:
            // The click writes the setting and nothing else; the look of the button is set in
            // OnRTPlayRecord.
            if (settings != nullptr && ClickedToggle(m_record, &turnOn))
                settings->SetRTPlayRecord(turnOn);
            return TRUE;
        case kPrevPage:
            ShowPrevCameraPage();
            return TRUE;
        case kNextPage:
            ShowNextCameraPage();
            return TRUE;
        case kAutoPage:
            OnAutoPageClick();
            return TRUE;
        case kStreamPreference:
            if (settings != nullptr && ClickedToggle(m_streamPreference, &turnOn))
                settings->SetPlayRTRealtime(turnOn);
            return TRUE;
        case kPresetLayouts:
            PopUpUnder(&m_presetLayouts, &ShowPresetLayoutMenu);
            return TRUE;
        case kMic:
            PopUpUnder(&m_mic, &ShowMicModeMenu);
            return TRUE;
        // The button's id 2870 is translated into command 32824, while the settings command 32850
        // is passed on unchanged. SendMessageW returns after the main window has handled the
        // command.
        case kCameraSearch:
        case kPresetLayoutSettings:
            // The main window owns both: the LAN search and the preset-layout settings.
            if (HWND main = GetProgramMainWindow())
                ::SendMessageW(main, WM_COMMAND,
                               id == kCameraSearch ? kCameraSearchCommand : kPresetLayoutSettings, 0);
            return TRUE;
        case kMicSingle:
        case kMicMulti:
        case kMicClose:
            // The numbers are the modes OnPlayMic expects: 1 for single, 2 for multi and 0 for
            // closed.
            if (settings != nullptr)
                settings->SetPlayMic(id == int(kMicSingle) ? 1 : id == int(kMicMulti) ? 2 : 0);
            return TRUE;
        case kStartPresetLayouts:
        case kStopPresetLayouts:
            OnPresetLayoutCommand(id);
            return TRUE;
        default:
            // Both lookups return 0 for an id that is not theirs. The layout count is tried first,
            // then the preset index, and an id that neither knows goes to the base class.
            if (const int count = LayoutCountFromCommand(id)) {
                OnLayoutCommand(count);
                return TRUE;
            }
            if (GetPresetLayoutIndexFromCommand(id) != 0) {
                OnPresetLayoutCommand(id);
                return TRUE;
            }
            return CBottomBarBase::OnCommand(wParam, lParam);
    }
}

LRESULT CDlgBottomRealtime::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The new volume is read from the control, not from the message. Messages of any other slider,
    // including the bar's main volume, go on to the base class.
    if (message == UM_SLIDER_POSCHANGING && LOWORD(wParam) == kMicVolume) {
        if (m_micVolumeMan != nullptr)
            m_micVolumeMan->SetVolume(m_micVolume.GetValue());
        return 0;
    }
    return CBottomBarBase::WindowProc(message, wParam, lParam);
}

// The picture frames the log: its corners copied as drawn, its edges stretched along the log's
// sides; the log covers the middle.
void CDlgBottomRealtime::DrawBackground(CDC* dc) {
    const CRect client = GetClientArea();
    HBITMAP bitmap = GetBackgroundBitmap();
    // Without a picture, or before the log has a window to measure, the whole area is painted
    // white.
    if (bitmap == nullptr || m_logList.m_hWnd == nullptr) {
        dc->FillSolidRect(&client, kBottomRealtimeWhite);
        return;
    }
    CSkinPicture picture;
    picture.ShareBitmap(bitmap);
    SIZE size{};
    picture.GetSize(&size);
    const CRect log = GetControlRect(&m_logList);
    // These four margins between the bar and the log are used on the screen and in the bitmap
    // alike. With a client area of 800 by 60, a log from 200 to 500 across and 10 to 50 down, and
    // a bitmap of 600 by 60, left is 200 and right is 300. Then sx is 0, 200, 300, 600, so the 100
    // pixels between the corners are stretched over the 300 above the log.
    const int left = log.left - client.left;
    const int top = log.top - client.top;
    const int right = client.right - log.right;
    const int bottom = client.bottom - log.bottom;
    const int xs[] = {client.left, log.left, log.right, client.right};
    const int ys[] = {client.top, log.top, log.bottom, client.bottom};
    const int sx[] = {0, left, int(size.cx) - right, int(size.cx)};
    const int sy[] = {0, top, int(size.cy) - bottom, int(size.cy)};
    // HALFTONE averages source pixels when the edges are resized, which looks smoother than
    // dropping them.
    dc->SetStretchBltMode(HALFTONE);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1)
                continue;
            const CRect target(xs[column], ys[row], xs[column + 1], ys[row + 1]);
            const CRect source(sx[column], sy[row], sx[column + 1], sy[row + 1]);
            // A margin is empty when the log touches that side. A source is also empty when the
            // bitmap is smaller than the two margins together: at 400 wide the example gives 200
            // to 100 for the middle column, which is skipped.
            if (target.IsRectEmpty() || source.IsRectEmpty())
                continue;
            // A corner has the same size in the source and the target, so its top-left point is
            // enough to copy it unscaled.
            if (row != 1 && column != 1)
                picture.DrawRect(dc, target, source.TopLeft());
            else
                picture.StretchRect(dc, target, source);
        }
    }
}
