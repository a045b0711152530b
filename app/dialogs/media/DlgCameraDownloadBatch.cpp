/*
 * Starts downloads for a set of cameras over one freely chosen time range, without searching for
 * recordings first. The dialog only gathers the range and the formats; the work is done in OnOK,
 * which tests each camera, cuts the formats down to what that camera offers, opens its media and
 * starts the download. Cameras that fail a test are passed over without a message.
 */
#include "app/dialogs/media/DlgCameraDownloadBatch.h"

#include "app/core/CameraRights.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IPLaySettingMan.h"

namespace {

constexpr int kCameraDownloadBatchCloseButton = 2510;
constexpr int kCameraDownloadBatchBin = 2758;
constexpr int kCameraDownloadBatchAVI = 2757;
constexpr int kCameraDownloadBatchButtons[] = {IDOK, IDCANCEL, kCameraDownloadBatchCloseButton};

}  // namespace

CDlgCameraDownloadBatch::CDlgCameraDownloadBatch(const std::set<uint32_t>& cameras,
                                                 const std::wstring& prefix, CWnd* parent)
    : CDialogPopup(kTemplate, parent),
      m_result(CFreeTimeRange::FullRange()),
      m_cameras(cameras),
      m_prefix(prefix) {}

void CDlgCameraDownloadBatch::DoDataExchange(CDataExchange* dx) {
    m_range.DoDataExchange(dx);
    m_choices.DoDataExchange(dx);
    DDX_ControlRow(dx, kCameraDownloadBatchButtons, m_buttons);
}

BOOL CDlgCameraDownloadBatch::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST& button : m_buttons) {
        SkinButton(&button, 4, 1);
    }
    m_range.Init(this);
    // A prefix "North" with 12 cameras gives "North(12)". The number counts the whole set,
    // including cameras that OnOK may pass over.
    m_choices.Init(this, m_prefix + L"(" + std::to_wstring(m_cameras.size()) + L")");
    UpdateOkButton();
    return TRUE;
}

void CDlgCameraDownloadBatch::UpdateOkButton() {
    GetDlgItem(IDOK)->EnableWindow(m_choices.Formats() != 0);
}

BOOL CDlgCameraDownloadBatch::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE && m_range.OnSelChange(id)) {
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && (id == kCameraDownloadBatchBin || id == kCameraDownloadBatchAVI)) {
        // The base class goes first, so the button is updated from the formats after the click.
        const BOOL handled = CDialogPopup::OnCommand(wParam, lParam);
        UpdateOkButton();
        return handled;
    }
    if (HIWORD(wParam) == BN_CLICKED && id == kCameraDownloadBatchCloseButton) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

void CDlgCameraDownloadBatch::OnOK() {
    m_result = m_range.Read();
    m_choices.Store();
    const PBDownInfo request =
        CDownloadChoices::MakeRequest(m_result.beginDate, m_result.beginHour, m_result.beginMinute,
                                      m_result.endDate, m_result.endHour, m_result.endMinute);
    const uint32_t mask = m_choices.Formats();
    ICameraKernelMan* kernel = GetCameraKernelMan();
    ICameraExInfoMan* exInfo = GetCameraExInfoMan();
    IRecordPBDownMan* recorder = GetRecordPBDownMan();
    IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
    IPLaySettingMan* play = GetPlaySettingMan();
    for (uint32_t camera : m_cameras) {
        // The tests run here for each camera because the set was handed over at construction, and
        // cameras or rights may have changed since.
        if (!kernel || !kernel->HasCamera(camera) || !HasPlaybackRight(camera) || !HasRecordRight(camera) ||
            (exInfo && (exInfo->GetPriExpired(camera) || exInfo->GetPriForbidden(camera)))) {
            continue;
        }
        // Keeps the formats that are both chosen and offered: a choice of 3 with an offer of 1
        // gives 1, while a choice of 2 with an offer of 1 gives 0 and the camera is left out.
        // Without a recorder manager every camera gets 0.
        const uint32_t formats =
            mask & (recorder ? recorder->GetRecordFormats(camera, kernel->GetCameraID(camera)) : 0);
        if (formats == 0) {
            continue;
        }
        if (media && play) {
            // No search has opened the media in this dialog, so it is opened just before the
            // download starts.
            media->OpenMedia(camera, play->GetPBPlaySource());
        }
        StartCameraDownload(camera, formats, &request);
    }
    EndDialog(IDOK);
}

void CDlgCameraDownloadBatch::OnCancel() {
    // There is no media to close here, since none is opened before OK.
    EndDialog(IDCANCEL);
}
