/*
 * Runs the playback bottom bars on one template whose speeds, settings and layout menu come in as
 * rules. Opening the window binds and skins the controls, fills the speed list, shows the current
 * settings and only then creates the helper, which gets pointers to the time line controls. Clicks
 * go to the helper or into the play settings, and notifications from the settings bring the
 * controls back in line. Without a helper the template passes commands and slider messages on to
 * the base bar. Labels and legend are painted where hidden controls lie, measured again after each
 * relayout.
 */
#include "app/dialogs/main/PlaybackBars.h"

#include "app/core/InitializeMan.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/text/LangKeys.h"
#include "app/text/SkinLookup.h"
#include "app/text/StateText.h"

namespace {

constexpr int kSpeedList = 2654;
constexpr int kDateList = 2655;
constexpr int kMotionOnly = 2657;
constexpr int kHourBar = 2671;
constexpr int kMinuteBar = 2672;
constexpr int kSecondSlider = 2675;
constexpr int kPlayButton = 2660;
constexpr int kPauseCommand = 2664;
constexpr int kPlaybackBarsRecord = 2668;
constexpr int kMinuteBack = 2676;
constexpr int kMinuteForward = 2677;
constexpr int kSeek = 2849;
constexpr int kSpeedLabel = 2684;
constexpr int kDateLabel = 2685;
constexpr int kMotionLabel = 2694;
constexpr int kHourLabel = 2673;
constexpr int kMinuteLabel = 2674;
constexpr int kSecondLabel = 2706;
constexpr int kSelectedBox = 2681;
constexpr int kKind2Box = 2682;
constexpr int kKind3Box = 2683;
constexpr int kSelectedText = 2679;
constexpr int kKind2Text = 2678;
constexpr int kKind3Text = 2680;
// These controls are hidden at start and serve as place marks: AfterRelayout paints text or a
// coloured box in their rectangles.
constexpr int kPlaceholders[] = {kSpeedLabel,  kDateLabel,    kMotionLabel, kHourLabel,
                                 kMinuteLabel, kSecondLabel,  kSelectedBox, kKind2Box,
                                 kKind3Box,    kSelectedText, kKind2Text,   kKind3Text};

constexpr COLORREF kLabelColour = RGB(159, 162, 177);
constexpr COLORREF kEmptyColour = RGB(20, 20, 20);
constexpr COLORREF kSelectedColour = RGB(0, 121, 255);
constexpr COLORREF kKind2Colour = RGB(1, 255, 43);
constexpr COLORREF kKind3Colour = RGB(255, 216, 1);
constexpr COLORREF kComboColour = RGB(47, 54, 64);

const std::vector<uint32_t> kRemoteSpeeds = {1, 2, 4, 8, 16, 34, 36, 40, 48, 256};
// Local playback also offers 255, the reverse code; both lists end their forward speeds with 256,
// the single-frame step. The order here is the order in which the rows are added.
const std::vector<uint32_t> kLocalSpeeds = {1, 2, 4, 8, 16, 34, 36, 40, 48, 256, 255};

// The playback bars move their right-hand buttons, the volume bar and the legend with the right
// edge and stretch the time line.
CBottomBarBase::Geometry PlaybackGeometry(bool withSeek) {
    CBottomBarBase::Geometry geometry;
    geometry.moved = {2646, 2656,         kPlayButton, 2666,      2667,       kMinuteForward, kMinuteBack,
                      2647, kSelectedBox, kKind2Box,   kKind3Box, kKind2Text, kKind3Text,     kSelectedText};
    if (withSeek)
        geometry.moved.push_back(kSeek);
    geometry.stretched = {kHourBar, kMinuteBar, kSecondSlider};
    return geometry;
}

void SkinSegments(CZkSegSlider& bar, int count) {
    bar.SetMargin(0, FALSE);
    bar.SetSegmentGap(1, FALSE);
    bar.SetTopLine(TRUE, FALSE);
    bar.SetBottomLine(TRUE, FALSE);
    bar.SetLeftLine(TRUE, FALSE);
    bar.SetRightLine(TRUE, FALSE);
    bar.SetSegmentCount(count, FALSE);
    bar.SetLineColor(kLabelColour, FALSE);
    bar.SetSegmentColor(kEmptyColour, FALSE);
    bar.SetSelectColor(kSelectedColour, FALSE);
    // Kinds 2 and 3 use the colours of the legend boxes and texts, so a change here must keep
    // AfterRelayout on the same constants.
    bar.SetKindColor(3, kKind3Colour);
    bar.SetKindColor(2, kKind2Colour);
}

void SkinCombo(CZkWComboBox& combo) {
    combo.SetBkColor(kComboColour);
    combo.EnableBorder(FALSE);
    combo.SetTextColor(kLabelColour);
    combo.SetTextFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

template <class Helper>
CPlaybackBar<Helper>::CPlaybackBar(UINT templateId, CWnd* parent, PlaybackBarRules rules, Geometry geometry)
    : CBottomBarBase(templateId, parent, std::move(geometry)), m_rules(std::move(rules)) {}

template <class Helper>
void CPlaybackBar<Helper>::DoDataExchange(CDataExchange* dx) {
    CBottomBarBase::DoDataExchange(dx);
    DDX_Control(dx, kSpeedList, m_speed);
    DDX_Control(dx, kDateList, m_dates);
    DDX_Control(dx, kMotionOnly, m_motionOnly);
    DDX_Control(dx, kHourBar, m_hours);
    DDX_Control(dx, kMinuteBar, m_minutes);
    DDX_Control(dx, kSecondSlider, m_seconds);
    DDX_Control(dx, kPlayButton, m_play);
    DDX_Control(dx, kMinuteBack, m_back);
    DDX_Control(dx, kMinuteForward, m_forward);
}

template <class Helper>
BOOL CPlaybackBar<Helper>::OnInitDialog() {
    CBottomBarBase::OnInitDialog();
    // The play button's tip follows its row, set by the bar's logic alone.
    LoadControlPicture(&m_play, 4, 3);
    LoadControlRect(&m_play);
    SkinButton(&m_back, 4, 1);
    SkinButton(&m_forward, 4, 1);
    for (CZkWComboBox* combo : {&m_speed, &m_dates}) {
        SkinComboBox(combo, 4, 1);
        SkinCombo(*combo);
    }
    SkinCheckBox(&m_motionOnly, 4, 2);
    LoadControlRect(&m_hours);
    SkinSegments(m_hours, 24);
    LoadControlRect(&m_minutes);
    SkinSegments(m_minutes, 60);
    SkinSlider(&m_seconds);
    m_seconds.EnableToolTip(FALSE);
    m_seconds.SetRange(0, 59, FALSE);
    for (int id : kPlaceholders)
        SkinAndHideControl(UINT(id));

    // Each row carries its speed code as item data, so reading and selecting a speed depends
    // neither on the text nor on the row's position.
    for (uint32_t speed : m_rules.speeds) {
        const int index = m_speed.AddString(GetPlaySpeedText(speed));
        m_speed.SetItemData(index, speed);
    }
    OnPlayAudio();
    OnAudioMode();
    // Being virtual, this reaches the derived bar's toggles; it works here because the whole
    // object is built by now, as it would not be in the constructor.
    ShowOwnToggles();
    ShowPreview();
    OnVolume();
    ShowSpeed();
    ShowPlayType();
    // The helper comes last because it takes addresses of controls that must already be bound and
    // ranged. Commands sent during the setup above still find no helper and go to the base bar.
    m_helper = std::make_unique<Helper>(
        BottomBarControls{this, &m_dates, &m_hours, &m_minutes, &m_seconds, &m_play});
    m_helper->OnPlayMode();
    Relayout();
    return TRUE;
}

template <class Helper>
void CPlaybackBar<Helper>::OnDestroy() {
    // The logic goes first, while the controls it points to still have their windows; later
    // messages then take the path without a helper.
    m_helper.reset();
    CBottomBarBase::OnDestroy();
}

template <class Helper>
void CPlaybackBar<Helper>::ShowSpeed() {
    IPLaySettingMan* settings = Settings();
    // The derived bars register for notifications in their constructors, so one can arrive before
    // the list has a window.
    if (settings == nullptr || m_speed.m_hWnd == nullptr)
        return;
    // Clearing first leaves no row selected when the setting is not among the offered speeds, for
    // example 255 on the remote bar.
    m_speed.SetCurSel(-1);
    const uint32_t speed = (settings->*m_rules.getSpeed)();
    for (int i = 0; i < m_speed.GetCount(); ++i) {
        if (m_speed.GetItemData(i) == speed) {
            m_speed.SetCurSel(i);
            break;
        }
    }
}

template <class Helper>
void CPlaybackBar<Helper>::ShowPlayType() {
    IPLaySettingMan* settings = Settings();
    // Type 2 ticks the box and every other type clears it, the reverse of the mapping in
    // OnCommand.
    if (settings != nullptr && m_motionOnly.m_hWnd != nullptr)
        m_motionOnly.SetCheck((settings->*m_rules.getType)() == 2 ? 1 : 0);
}

template <class Helper>
void CPlaybackBar<Helper>::AddText(int id, COLORREF colour, UINT format) {
    CWnd* control = GetDlgItem(id);
    if (control == nullptr)
        return;
    const CRect r = GetControlRect(control);
    m_painter.AddText(r.left, r.top, r.right, r.bottom, colour, GetControlText(GetDialogID(), UINT(id)),
                      format);
}

template <class Helper>
void CPlaybackBar<Helper>::AfterRelayout() {
    // The shapes are rebuilt from scratch, since every rectangle may have moved and old entries
    // would be drawn along with the new ones.
    m_painter.Clear();
    AddText(kSpeedLabel, kLabelColour, DT_RIGHT | DT_NOPREFIX);
    AddText(kDateLabel, kLabelColour, DT_RIGHT | DT_NOPREFIX);
    AddText(kMotionLabel, kLabelColour, DT_RIGHT | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX);
    const std::pair<int, COLORREF> boxes[] = {
        {kSelectedBox, kSelectedColour}, {kKind2Box, kKind2Colour}, {kKind3Box, kKind3Colour}};
    for (const auto& [id, colour] : boxes) {
        if (CWnd* control = GetDlgItem(id)) {
            const CRect r = GetControlRect(control);
            m_painter.AddFillRect(r.left, r.top, r.right, r.bottom, colour);
        }
    }
    for (int id : {kHourLabel, kMinuteLabel, kSecondLabel})
        AddText(id, kLabelColour, DT_RIGHT | DT_NOPREFIX);
    AddText(kSelectedText, kSelectedColour, DT_NOPREFIX);
    AddText(kKind2Text, kKind2Colour, DT_NOPREFIX);
    AddText(kKind3Text, kKind3Colour, DT_NOPREFIX);
    if (m_hours.m_hWnd != nullptr)
        m_painter.AddHourScale(GetControlRect(&m_hours), kLabelColour);
    if (m_minutes.m_hWnd != nullptr)
        m_painter.AddMinuteScale(GetControlRect(&m_minutes), kLabelColour);
}

template <class Helper>
void CPlaybackBar<Helper>::DrawContent(CDC* dc) {
    m_painter.Draw(dc);
}

template <class Helper>
BOOL CPlaybackBar<Helper>::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // The low word names the control or menu command and the high word holds the notification
    // code, which tells a new selection from the other messages of a list.
    const UINT code = HIWORD(wParam);
    IPLaySettingMan* settings = Settings();
    if (m_helper == nullptr)
        return CBottomBarBase::OnCommand(wParam, lParam);
    switch (id) {
        case kSpeedList:
            // Without a selected row GetCurSel is negative and there is no speed code to store.
            // Picking the row of 16 passes 16 to the settings, not the row's number.
            if (code == CBN_SELCHANGE && settings != nullptr && m_speed.GetCurSel() >= 0)
                (settings->*m_rules.setSpeed)(int(m_speed.GetItemData(m_speed.GetCurSel())));
            return TRUE;
        case kDateList:
            if (code == CBN_SELCHANGE)
                m_helper->SeekToSelectedDate();
            return TRUE;
        case kMotionOnly:
            if (settings != nullptr)
                (settings->*m_rules.setType)(m_motionOnly.m_nCheck == 1 ? 2 : 1);
            return TRUE;
        case kPlayButton:
            // The picture row doubles as the button's state: the row on display decides what a
            // click does, so there is no separate flag to keep in step. A row other than these
            // three does nothing.
            if (m_play.GetImageRow() == kPlayRow)
                m_helper->Play();
            else if (m_play.GetImageRow() == kPauseRow)
                m_helper->Pause();
            else if (m_play.GetImageRow() == kNextFrameRow)
                m_helper->StepFrame();
            return TRUE;
        case kPauseCommand:
            m_helper->Pause();
            return TRUE;
        case kMinuteBack:
            m_helper->SeekByMinutes(-1);
            return TRUE;
        case kMinuteForward:
            m_helper->SeekByMinutes(1);
            return TRUE;
        default:
            if (LayoutCountFromCommand(id) != 0) {
                m_helper->OnLayoutCommand(id);
                return TRUE;
            }
            return CBottomBarBase::OnCommand(wParam, lParam);
    }
}

template <class Helper>
LRESULT CPlaybackBar<Helper>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The bars send the control id in the low word and the clicked segment in lParam, so a click
    // that reports 13 on the hour bar seeks to hour 13. The message ends here even when another
    // control sent it.
    if (m_helper != nullptr && message == UM_SEGSLIDER_LCLICK) {
        if (LOWORD(wParam) == kHourBar)
            m_helper->SeekToHour(int(lParam));
        else if (LOWORD(wParam) == kMinuteBar)
            m_helper->SeekToMinute(int(lParam));
        return 0;
    }
    if (m_helper != nullptr && message == UM_SLIDER_POSCHANGING && LOWORD(wParam) == kSecondSlider) {
        m_helper->SeekToSecond();
        return 0;
    }
    return CBottomBarBase::WindowProc(message, wParam, lParam);
}

// The template's bodies are visible only in this source, while the header declares both versions
// extern. A bar on a further helper needs its own line here, or linking fails.
template class CPlaybackBar<CBottomPlaybackHelper>;
template class CPlaybackBar<CBottomPBLocalHelper>;

CDlgBottomPBTele::CDlgBottomPBTele(CWnd* parent)
    : CPlaybackBar(142, parent,
                   PlaybackBarRules{kRemoteSpeeds, &IPLaySettingMan::GetPBPlaySpeed,
                                    &IPLaySettingMan::SetPBPlaySpeed, &IPLaySettingMan::GetPBPlayType,
                                    &IPLaySettingMan::SetPBPlayType, &IPLaySettingMan::GetPBPlayPreview,
                                    &IPLaySettingMan::SetPBPlayPreview, &ShowPlaybackLayoutMenu},
                   PlaybackGeometry(true)) {
    // These four match the four sink bases of the class, and the destructor must take back each of
    // them, or the settings would go on calling a destroyed bar.
    zelk::RegisterSink<IPBPlayRecordSink>(Settings(), this);
    zelk::RegisterSink<IPBPlayPreviewSink>(Settings(), this);
    zelk::RegisterSink<IPBPlayTypeSink>(Settings(), this);
    zelk::RegisterSink<IPBPlaySpeedSink>(Settings(), this);
}

CDlgBottomPBTele::~CDlgBottomPBTele() {
    zelk::UnregisterSink<IPBPlayRecordSink>(Settings(), this);
    zelk::UnregisterSink<IPBPlayPreviewSink>(Settings(), this);
    zelk::UnregisterSink<IPBPlayTypeSink>(Settings(), this);
    zelk::UnregisterSink<IPBPlaySpeedSink>(Settings(), this);
}

void CDlgBottomPBTele::DoDataExchange(CDataExchange* dx) {
    CPlaybackBar::DoDataExchange(dx);
    DDX_Control(dx, kPlaybackBarsRecord, m_record);
    DDX_Control(dx, kSeek, m_seek);
}

void CDlgBottomPBTele::ShowOwnToggles() {
    SkinButton(&m_record, 4, 2);
    SkinButton(&m_seek, 4, 1);
    // Called in place of a notification, so that the button shows the stored record switch from
    // the start.
    OnPBPlayRecord();
}

void CDlgBottomPBTele::OnPBPlayRecord() {
    if (Settings() != nullptr)
        ShowToggle(m_record, Settings()->GetPBPlayRecord(), IDS_STOP_RECORD, IDS_RECORD);
}

BOOL CDlgBottomPBTele::OnCommand(WPARAM wParam, LPARAM lParam) {
    bool turnOn = false;
    switch (LOWORD(wParam)) {
        case kPlaybackBarsRecord:
            // ClickedToggle decides whether the click counts and fills turnOn with the wanted
            // state; when it answers false the setting stays as it is.
            if (Settings() != nullptr && ClickedToggle(m_record, &turnOn))
                Settings()->SetPBPlayRecord(turnOn);
            return TRUE;
        case kSeek:
            if (GetHelper() != nullptr)
                GetHelper()->PlayRangeFromDialog();
            return TRUE;
        default:
            return CPlaybackBar::OnCommand(wParam, lParam);
    }
}

CDlgBottomPBLocal::CDlgBottomPBLocal(CWnd* parent)
    : CPlaybackBar(
          143, parent,
          PlaybackBarRules{kLocalSpeeds, &IPLaySettingMan::GetPBLocalPlaySpeed,
                           &IPLaySettingMan::SetPBLocalPlaySpeed, &IPLaySettingMan::GetPBLocalPlayType,
                           &IPLaySettingMan::SetPBLocalPlayType, &IPLaySettingMan::GetPLPlayPreview,
                           &IPLaySettingMan::SetPLPlayPreview, &ShowLocalPlaybackLayoutMenu},
          PlaybackGeometry(false)) {
    zelk::RegisterSink<IPLPlayPreviewSink>(Settings(), this);
    zelk::RegisterSink<IPBLocalPlaySpeedSink>(Settings(), this);
    zelk::RegisterSink<IPBLocalPlayTypeSink>(Settings(), this);
}

CDlgBottomPBLocal::~CDlgBottomPBLocal() {
    zelk::UnregisterSink<IPLPlayPreviewSink>(Settings(), this);
    zelk::UnregisterSink<IPBLocalPlaySpeedSink>(Settings(), this);
    zelk::UnregisterSink<IPBLocalPlayTypeSink>(Settings(), this);
}

// The local bar's seek button stays hidden: only a sent command asks for a time.
BOOL CDlgBottomPBLocal::OnInitDialog() {
    CPlaybackBar::OnInitDialog();
    if (CWnd* seek = GetDlgItem(kSeek))
        seek->ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CDlgBottomPBLocal::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The same command means something else here: the remote bar plays a range from a dialog, the
    // local one seeks to a time from it. Everything else is left to the shared bar.
    if (LOWORD(wParam) != kSeek)
        return CPlaybackBar::OnCommand(wParam, lParam);
    if (GetHelper() != nullptr)
        GetHelper()->SeekFromDialog();
    return TRUE;
}
