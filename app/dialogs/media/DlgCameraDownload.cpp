/*
 * Finds the recorded dates, hours and minutes of one camera by a chain of asynchronous searches
 * and turns the chosen range into a download request. Answers fill m_range, whose callbacks ask
 * for the next unit down, while ContinueSearch asks again for whatever is still unset, driven by a
 * timer and by the return of the command link. m_searching is on while answers are wanted and goes
 * off once both ends of the range are set. m_camera is the other shared state: 0 means that the
 * camera is gone, and searching, downloading and closing the media all stop on it.
 */
#include "app/dialogs/media/DlgCameraDownload.h"

#include "app/core/CameraLists.h"
#include "app/core/CameraRights.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/text/LangText.h"

namespace {

constexpr int kCameraDownloadCloseButton = 2510;
constexpr int kBin = 2758;
constexpr int kAVI = 2757;
constexpr int kStateEdit = 2735;
constexpr int kCameraDownloadLabels[] = {2741, 2729, 2730, 2556, 2559, 2563};
constexpr int kCameraDownloadButtons[] = {IDOK, IDCANCEL, kCameraDownloadCloseButton};
constexpr int kCameraDownloadBeginLists[] = {2557, 2560, 2564, 0};
constexpr int kCameraDownloadEndLists[] = {2558, 2562, 2565, 0};
constexpr uint32_t kBothFormats = 3;
constexpr uint32_t kSourceAuto = 2;
constexpr uint32_t kSourceServer = 4;
constexpr uint32_t kSourceSDCard = 5;
constexpr uint32_t kSourceNAS = 6;
constexpr uint32_t kSourceServerBackup = 8;

// Without a settings manager this gives 0, which equals none of the source constants above, so
// OnSourceValid then matches no callback.
uint32_t PlaySource() {
    IPLaySettingMan* play = GetPlaySettingMan();
    return play ? play->GetPBPlaySource() : 0;
}

}  // namespace

CDlgCameraDownload::CDlgCameraDownload(uint32_t camera, const std::wstring& prefix, CWnd* parent)
    : CDialogPopup(kTemplate, parent),
      m_range(kCameraDownloadBeginLists, kCameraDownloadEndLists),
      m_camera(camera),
      m_prefix(prefix) {
    // Answers lead to the next search at once; the operator's choices wait for the command link.
    m_range.searchHour = [this](uint32_t date, bool byOperator) {
        IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
        if (byOperator) {
            // A finished range has turned the search off. Without turning it on again, the answer
            // to this choice would be dropped in OnPBDownSearchHour.
            m_searching = true;
            UpdateStateText();
            // With the link down nothing is sent now; ContinueSearch asks for what is unset once
            // the link is back.
            if (!CommandConnected()) {
                return;
            }
        }
        if (media && m_camera) {
            media->SearchHour(m_camera, date);
        }
    };
    m_range.searchMinute = [this](uint32_t date, int hour, bool byOperator) {
        IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
        if (byOperator) {
            m_searching = true;
            UpdateStateText();
            if (!CommandConnected()) {
                return;
            }
        }
        // A negative hour means that none is chosen; cast to uint32_t, -1 would become 4294967295.
        if (media && m_camera && hour >= 0) {
            media->SearchMinute(m_camera, date, uint32_t(hour));
        }
    };
}

void CDlgCameraDownload::DoDataExchange(CDataExchange* dx) {
    m_range.DoDataExchange(dx);
    m_choices.DoDataExchange(dx);
    DDX_Control(dx, kStateEdit, m_state);
    DDX_ControlRow(dx, kCameraDownloadLabels, m_labels);
    DDX_ControlRow(dx, kCameraDownloadButtons, m_buttons);
}

bool CDlgCameraDownload::CommandConnected() const {
    ICameraKernelMan* kernel = GetCameraKernelMan();
    return m_camera && kernel && kernel->HasCommandConn(m_camera);
}

// A prefix "Site" and a camera "Gate" give "Site--Gate"; an empty prefix leaves the camera name
// alone.
void CDlgCameraDownload::UpdateName() {
    const std::wstring name = GetCameraShowName(m_camera);
    m_name = m_prefix.empty() ? name : m_prefix + L"--" + name;
}

BOOL CDlgCameraDownload::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST& button : m_buttons) {
        SkinButton(&button, 4, 1);
    }
    for (CZkStaticText& label : m_labels) {
        SkinStatic(&label, DT_NOPREFIX);
    }
    SkinEdit(&m_state);
    m_range.Skin(this);
    ICameraKernelMan* kernel = GetCameraKernelMan();
    if (!kernel || !kernel->HasCamera(m_camera)) {
        // A camera that vanished before the dialog opened is treated like one removed later: no
        // media is opened, no timer runs and the OK button stays disabled.
        m_camera = 0;
    } else {
        UpdateName();
    }
    if (m_camera) {
        if (IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan()) {
            // The media is opened before the first search is asked of it. OnCancel closes it
            // again, while OnOK leaves it open and starts the download.
            media->OpenMedia(m_camera, PlaySource());
        }
        m_searching = true;
        ContinueSearch();
    }
    m_choices.Init(this, m_name);
    UpdateStateText();
    m_range.Clear();
    UpdateControls();
    Register(true);
    if (m_camera) {
        // Every 5000 ms the timer repeats the requests that are still unanswered, so a lost answer
        // or a link that was down does not end the search.
        SetTimer(kSearchTimer, kSearchPeriod, nullptr);
    }
    return TRUE;
}

// One list serves both directions, so a sink added here is registered and unregistered alike. The
// casts pick the sink type for the templates; a plain this would be deduced as the dialog class.
void CDlgCameraDownload::Register(bool on) {
    ICameraKernelMan* kernel = GetCameraKernelMan();
    IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
    ICameraExInfoMan* exInfo = GetCameraExInfoMan();
    IServerKernelMan* servers = GetServerKernelMan();
    const auto both = [on](auto* manager, auto* sink) {
        if (on) {
            zelk::RegisterSink(manager, sink);
        } else {
            zelk::UnregisterSink(manager, sink);
        }
    };
    both(kernel, static_cast<ICameraPreRemoveSink*>(this));
    both(kernel, static_cast<ICameraRenameSink*>(this));
    both(kernel, static_cast<ICameraStateChangeSink*>(this));
    both(kernel, static_cast<ICameraCommandConnSink*>(this));
    both(media, static_cast<IPBDownSearchDateSink*>(this));
    both(media, static_cast<IPBDownSearchHourSink*>(this));
    both(media, static_cast<IPBDownSearchMinuSink*>(this));
    both(exInfo, static_cast<ICameraPBAutoValidSink*>(this));
    both(exInfo, static_cast<ICameraPBNServerValidSink*>(this));
    both(exInfo, static_cast<ICameraPBNServerBKValidSink*>(this));
    both(exInfo, static_cast<ICameraPBSDCardValidSink*>(this));
    both(exInfo, static_cast<ICameraPBNASValidSink*>(this));
    both(servers, static_cast<IServerPriviligeSink*>(this));
}

void CDlgCameraDownload::OnDestroy() {
    // Unregistering comes before the base class handles the destruction, so that later events do
    // not reach controls without a window.
    Register(false);
    CDialogPopup::OnDestroy();
}

// Picks one text by priority: a missing camera first, then the connection states listed below,
// then an unsupported source, a missing record right and last the search itself. In state 9, for
// example, the forward limit is shown even while a search is running. When nothing applies, the
// normal text stays.
void CDlgCameraDownload::UpdateStateText() {
    const wchar_t* key = L"IDS_CAMERASTATE_NORMAL";
    ICameraKernelMan* kernel = GetCameraKernelMan();
    IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
    if (!m_camera || !kernel) {
        key = L"IDS_CAMERADELETED";
    } else {
        switch (kernel->GetCameraState(m_camera)) {
            case 2:
                key = L"IDS_CAMERASTATE_DISCONN";
                break;
            case 4:
                key = L"IDS_CAMERASTATE_CONNFAIL";
                break;
            case 5:
                key = L"IDS_CAMERASTATE_EXPIRED";
                break;
            case 6:
                key = L"IDS_CAMERASTATE_FORBIDDEN";
                break;
            case 7:
                key = L"IDS_CAMERASTATE_OUTVIEWTIME";
                break;
            case 8:
                key = L"IDS_CAMERASTATE_EXCEPT";
                break;
            case 9:
                key = L"IDS_CAMERASTATE_FORWARDLIMIT";
                break;
            default:
                if (IsPBCameraNotPlayableForSource(m_camera, media ? media->GetPlaySource(m_camera) : 0)) {
                    key = L"IDS_MEDIASTATE_PBDOWNUNSUPPORT";
                } else if (!HasRecordRight(m_camera)) {
                    key = L"IDS_MEDIASTATE_PBDOWNFORBID";
                } else if (m_searching) {
                    // m_noData counts only during a search, so an earlier empty answer has no
                    // effect on the text once the range is complete.
                    key = m_noData ? L"IDS_MEDIASTATE_PBDOWNNODATA" : L"IDS_MEDIASTATE_PBDOWNSEARCHING";
                }
                break;
        }
    }
    m_state.SetWindowText(GetLangText(key).c_str());
}

// With a camera but without one of the managers, no format is offered. Without a camera both are
// offered, yet the OK button stays disabled because it also needs a camera and a complete range.
// Offer runs before Formats is read, so the button goes by the current offer.
void CDlgCameraDownload::UpdateControls() {
    uint32_t offered = kBothFormats;
    if (m_camera) {
        IRecordPBDownMan* recorder = GetRecordPBDownMan();
        ICameraKernelMan* kernel = GetCameraKernelMan();
        offered =
            recorder && kernel ? recorder->GetRecordFormats(m_camera, kernel->GetCameraID(m_camera)) : 0;
    }
    m_choices.Offer(offered);
    GetDlgItem(IDOK)->EnableWindow(m_camera != 0 && m_range.AllSet() && m_choices.Formats() != 0);
}

// Sends at most one request for the begin and one for the end, each for the first unit still
// missing there. With the begin at hour 8 and the end on the same date at hour 17, both without
// minutes, it asks for the minutes of hour 8 and of hour 17; were the end hour also 8, one request
// would do. Calling it repeatedly is expected, and units already set are not asked for again.
void CDlgCameraDownload::ContinueSearch() {
    IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
    // Returning without a request is enough here, since the timer and OnCameraCommandConn call
    // again later.
    if (!m_camera || !m_searching || !media || !CommandConnected()) {
        return;
    }
    using Unit = CSearchedTimeRange::Unit;
    m_range.CloseDropDowns(Unit::kSecond);
    const uint32_t beginDate = uint32_t(m_range.Value(false, Unit::kDate));
    if (!m_range.IsSet(false, Unit::kDate)) {
        media->SearchDate(m_camera);
    } else if (!m_range.IsSet(false, Unit::kHour)) {
        media->SearchHour(m_camera, beginDate);
    } else if (!m_range.IsSet(false, Unit::kMinute)) {
        media->SearchMinute(m_camera, beginDate, uint32_t(m_range.Value(false, Unit::kHour)));
    }
    // Without an end date there is no day to ask hours or minutes for. The date request names
    // neither end, so its one answer serves both.
    if (!m_range.IsSet(true, Unit::kDate)) {
        return;
    }
    const uint32_t endDate = uint32_t(m_range.Value(true, Unit::kDate));
    const bool sameDate = endDate == beginDate;
    if (m_range.IsSet(true, Unit::kHour)) {
        const int endHour = m_range.Value(true, Unit::kHour);
        // The begin's minute search serves an end on the same date and hour.
        if (!m_range.IsSet(true, Unit::kMinute) &&
            !(sameDate && endHour == m_range.Value(false, Unit::kHour))) {
            media->SearchMinute(m_camera, endDate, uint32_t(endHour));
        }
    } else if (!sameDate) {
        media->SearchHour(m_camera, endDate);
    }
}

void CDlgCameraDownload::OnTimer(UINT_PTR id) {
    if (id != kSearchTimer) {
        CDialogPopup::OnTimer(id);
        return;
    }
    if (m_camera) {
        ContinueSearch();
    } else {
        // m_camera never goes back from 0 to a camera, so the timer can stop for good.
        KillTimer(kSearchTimer);
    }
}

BOOL CDlgCameraDownload::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE && m_range.OnSelChange(id)) {
        UpdateControls();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && (id == kBin || id == kAVI)) {
        // The base class handles the click first, so that UpdateControls reads the formats after
        // it.
        const BOOL handled = CDialogPopup::OnCommand(wParam, lParam);
        UpdateControls();
        return handled;
    }
    if (HIWORD(wParam) == BN_CLICKED && id == kCameraDownloadCloseButton) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

void CDlgCameraDownload::OnOK() {
    if (!m_camera) {
        return;
    }
    ICameraExInfoMan* exInfo = GetCameraExInfoMan();
    // The OK button's state does not depend on rights, and these can change while the dialog is
    // open, so they are tested here. A refusal shows a balloon at the button and leaves the dialog
    // open for another try.
    if (!HasPlaybackRight(m_camera) ||
        (exInfo && (exInfo->GetPriExpired(m_camera) || exInfo->GetPriForbidden(m_camera)))) {
        ShowBalloonTip(GetDlgItem(IDOK), GetLangText(L"IDS_MEDIASTATE_PBDOWNUNSUPPORT"), FALSE);
        return;
    }
    if (!HasRecordRight(m_camera)) {
        ShowBalloonTip(GetDlgItem(IDOK), GetLangText(L"IDS_MEDIASTATE_PBDOWNFORBID"), FALSE);
        return;
    }
    m_choices.Store();
    using Unit = CSearchedTimeRange::Unit;
    // The request is built from dates, hours and minutes only; the button is enabled just when
    // m_range reports all of them set.
    const PBDownInfo request = CDownloadChoices::MakeRequest(
        uint32_t(m_range.Value(false, Unit::kDate)), m_range.Value(false, Unit::kHour),
        m_range.Value(false, Unit::kMinute), uint32_t(m_range.Value(true, Unit::kDate)),
        m_range.Value(true, Unit::kHour), m_range.Value(true, Unit::kMinute));
    StartCameraDownload(m_camera, m_choices.Formats(), &request);
    EndDialog(IDOK);
}

void CDlgCameraDownload::OnCancel() {
    if (m_camera) {
        if (IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan()) {
            media->CloseMedia(m_camera);
        }
    }
    EndDialog(IDCANCEL);
}

// Resumes at once when the link comes up, instead of waiting up to 5 seconds for the next timer
// tick.
void CDlgCameraDownload::OnCameraCommandConn(uint32_t camera) {
    if (camera == m_camera) {
        ContinueSearch();
    }
}

void CDlgCameraDownload::OnCameraPreRemove(uint32_t camera) {
    if (!m_camera || camera != m_camera) {
        return;
    }
    // The camera is zeroed first because both updates below read it: the text then reports the
    // deletion and the OK button is disabled. The timer ends itself at its next tick.
    m_camera = 0;
    m_range.Clear();
    UpdateStateText();
    UpdateControls();
}

void CDlgCameraDownload::OnCameraRename(uint32_t camera) {
    if (m_camera && camera == m_camera) {
        UpdateName();
        m_choices.SetName(m_name);
    }
}

void CDlgCameraDownload::OnCameraStateChange(uint32_t camera) {
    if (m_camera && camera == m_camera) {
        UpdateStateText();
    }
}

void CDlgCameraDownload::OnPBDownSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) {
    if (!m_camera || camera != m_camera || !m_searching) {
        return;
    }
    m_range.OnDates(dates, int(count));
    // An empty answer is a state of its own, not the end of the search: the timer goes on asking,
    // and a later answer with dates clears the flag. The text is rewritten only when the flag
    // flips, since repeated searches can bring the same answer again.
    const bool noData = count == 0;
    if (noData != m_noData) {
        m_noData = noData;
        UpdateStateText();
    }
}

// Hours alone cannot complete the range, so the end of the search is tested only in the minute
// answer.
void CDlgCameraDownload::OnPBDownSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) {
    if (m_camera && camera == m_camera && m_searching) {
        m_range.OnHours(date, hours);
    }
}

void CDlgCameraDownload::OnPBDownSearchMinu(uint32_t camera, uint32_t date, uint32_t hour,
                                            const uint8_t* minutes) {
    if (!m_camera || camera != m_camera || !m_searching) {
        return;
    }
    m_range.OnMinutes(date, int(hour), minutes);
    // When begin and end lie in different hours, the first minute answer can leave the other end
    // unset, and the search then goes on. Once both are set, ContinueSearch returns early on each
    // tick and later answers are ignored until the operator chooses again.
    if (m_range.AllSet()) {
        m_searching = false;
        UpdateStateText();
        UpdateControls();
    }
}

// The setting is read at the time of the call. With it at 5, only the SD card callback refreshes
// the text and the other four do nothing.
void CDlgCameraDownload::OnSourceValid(uint32_t camera, uint32_t source) {
    if (m_camera && camera == m_camera && PlaySource() == source) {
        UpdateStateText();
    }
}

void CDlgCameraDownload::OnCameraPBAutoValid(uint32_t camera) {
    OnSourceValid(camera, kSourceAuto);
}

void CDlgCameraDownload::OnCameraPBNServerValid(uint32_t camera) {
    OnSourceValid(camera, kSourceServer);
}

void CDlgCameraDownload::OnCameraPBNServerBKValid(uint32_t camera) {
    OnSourceValid(camera, kSourceServerBackup);
}

void CDlgCameraDownload::OnCameraPBSDCardValid(uint32_t camera) {
    OnSourceValid(camera, kSourceSDCard);
}

void CDlgCameraDownload::OnCameraPBNASValid(uint32_t camera) {
    OnSourceValid(camera, kSourceNAS);
}

void CDlgCameraDownload::OnServerPrivilige(uint32_t server) {
    ICameraKernelMan* kernel = GetCameraKernelMan();
    // The notice is compared with the camera's top server, so one that names a server further down
    // is ignored. The text is rebuilt because it depends on the record right.
    if (m_camera && kernel && kernel->GetTopServerFromCamera(m_camera) == server) {
        UpdateStateText();
    }
}
