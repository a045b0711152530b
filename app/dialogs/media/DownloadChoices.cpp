/*
 * Binds the download option controls to the stored playback settings. Init loads the settings into
 * the boxes, Offer limits the formats that can be ticked, and Store writes the ticks back.
 * MakeRequest takes its play type and speed from the settings, not the boxes, so new ticks reach a
 * request only after Store.
 */
#include "app/dialogs/media/DownloadChoices.h"

#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/text/StateText.h"

namespace {

constexpr int kDownloadChoicesLabels[] = {2728, 2732, 2762};
constexpr int kDownloadChoicesName = 2739;
constexpr int kDownloadChoicesSource = 2733;
constexpr int kDownloadMotion = 2740;
constexpr int kDownloadChoicesBin = 2758;
constexpr int kDownloadChoicesAVI = 2757;
constexpr uint32_t kMotionOnly = 2;

}  // namespace

void CDownloadChoices::DoDataExchange(CDataExchange* dx) {
    DDX_ControlRow(dx, kDownloadChoicesLabels, m_labels);
    DDX_Control(dx, kDownloadChoicesName, m_name);
    DDX_Control(dx, kDownloadChoicesSource, m_source);
    DDX_Control(dx, kDownloadMotion, m_motion);
    DDX_Control(dx, kDownloadChoicesBin, m_bin);
    DDX_Control(dx, kDownloadChoicesAVI, m_avi);
}

void CDownloadChoices::Init(CDialogBase* dialog, const std::wstring& name) {
    for (CZkStaticText& label : m_labels) {
        dialog->SkinStatic(&label, DT_NOPREFIX);
    }
    dialog->SkinEdit(&m_name);
    dialog->SkinEdit(&m_source);
    for (CExCheckBox* box : {&m_motion, &m_bin, &m_avi}) {
        dialog->SkinCheckBox(box, 4, 2);
    }
    m_name.SetWindowText(name.c_str());
    IPLaySettingMan* play = GetPlaySettingMan();
    // Without the settings manager the name is still shown, but the source text and ticks are not
    // loaded.
    if (!play) {
        return;
    }
    m_source.SetWindowText(GetPlaySourceDownText(play->GetPBPlaySource()).c_str());
    m_motion.SetCheck(play->GetPBDownPlayType() == kMotionOnly ? 1 : 0);
    // The formats are bit flags, so both boxes can be ticked at once.
    const int formats = play->GetPBDownRecordType();
    m_bin.SetCheck((formats & kBinFormat) ? 1 : 0);
    m_avi.SetCheck((formats & kAVIFormat) ? 1 : 0);
}

uint32_t CDownloadChoices::Formats() const {
    return (m_bin.m_nCheck == 1 ? kBinFormat : 0) | (m_avi.m_nCheck == 1 ? kAVIFormat : 0);
}

void CDownloadChoices::Offer(uint32_t formats) {
    for (auto [box, format] : {std::pair{&m_bin, kBinFormat}, std::pair{&m_avi, kAVIFormat}}) {
        const bool offered = (formats & format) != 0;
        box->EnableWindow(offered);
        // A format not offered is also unticked, so Formats cannot return it from a disabled box.
        // An offered one keeps its current tick.
        if (!offered) {
            box->SetCheck(0);
        }
    }
}

void CDownloadChoices::Store() const {
    if (IPLaySettingMan* play = GetPlaySettingMan()) {
        // The motion box switches between two play types: 2 when ticked, 1 otherwise.
        play->SetPBDownPlayType(m_motion.m_nCheck == 1 ? int(kMotionOnly) : 1);
        play->SetPBDownRecordType(int(Formats()));
    }
}

PBDownInfo CDownloadChoices::MakeRequest(uint32_t beginDate, int beginHour, int beginMinute, uint32_t endDate,
                                         int endHour, int endMinute) {
    PBDownInfo request;
    if (IPLaySettingMan* play = GetPlaySettingMan()) {
        request.playType = play->GetPBDownPlayType();
        request.playSpeed = play->GetPBDownPlaySpeed();
    }
    request.flag = 0;
    request.begin = DateTimeValue(beginDate, beginHour, beginMinute, 0);
    // Second 59 includes the whole end minute, so 10:30 to 10:30 covers 10:30:00 to 10:30:59
    // instead of an empty range.
    request.end = DateTimeValue(endDate, endHour, endMinute, 59);
    request.position = request.begin;
    return request;
}
