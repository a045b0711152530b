/*
 * Fills a list with one row per camera and keeps it current from four statistics events. The
 * events carry only the camera number; each handler fetches its value again from the statistics
 * manager and writes it to its own column through SetColumn. RowOf finds the row by the camera
 * number stored as item data, or appends one. OnInitDialog seeds the list through these same
 * handlers before it links them as sinks, and OnDestroy undoes the links and the refresh
 * registration.
 */
#include "app/dialogs/admin/DlgMediaStat.h"

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangText.h"

namespace {

constexpr UINT kMediaStatTemplateId = 158;
constexpr int kMediaStatList = 2752;
constexpr int kMediaStatLocalPlayback = 4;
constexpr const wchar_t* kHeaders[] = {L"ID", L"FPS", L"BPS", L"Total FPS", L"Total BPS"};

// The dialog's address identifies it to the refresh manager. RegisterList, RequestRefresh and
// UnregisterList must all be given this same key.
uintptr_t Key(const CDlgMediaStat* dialog) {
    return reinterpret_cast<uintptr_t>(dialog);
}

uint32_t Rate(int value) {
    return static_cast<uint32_t>(value);
}

}  // namespace

CDlgMediaStat::CDlgMediaStat(CWnd* parent) : CDialog(kMediaStatTemplateId, parent) {}

void CDlgMediaStat::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kMediaStatList, m_list);
}

BOOL CDlgMediaStat::OnInitDialog() {
    CDialog::OnInitDialog();
    CRect list;
    m_list.GetWindowRect(&list);
    for (int column = 0; column < int(std::size(kHeaders)); ++column)
        m_list.InsertColumn(column, kHeaders[column], LVCFMT_LEFT, list.Width() / 4);
    if (IVideoCameraMan* windows = GetVideoCameraMan()) {
        // The open order; bounded by the windows there are.
        const int count = windows->GetCameraCount();
        uint32_t camera = windows->GetOldestCamera();
        for (int step = 0; camera != 0 && step < count; ++step) {
            // The first of the four calls appends the camera's row and the next three find it
            // again, so a camera with no event yet still shows its present figures.
            OnStatFPS(camera);
            OnStatBPS(camera);
            OnStatTotalFPS(camera);
            OnStatTotalBPS(camera);
            camera = windows->FindCamera(camera);
        }
    }
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RegisterList(Key(this), &m_list);
    LinkSinks(true);
    return TRUE;
}

// Linking and unlinking share this one list, so the two cannot drift apart. A further statistic
// needs its sink base, its handler and a line here.
void CDlgMediaStat::LinkSinks(bool link) {
    IMediaStatMan* stats = GetMediaStatMan();
    zelk::LinkSink<IStatFPSSink>(stats, this, link);
    zelk::LinkSink<IStatBPSSink>(stats, this, link);
    zelk::LinkSink<IStatTotalFPSSink>(stats, this, link);
    zelk::LinkSink<IStatTotalBPSSink>(stats, this, link);
}

int CDlgMediaStat::RowOf(uint32_t camera) {
    const int count = m_list.GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (m_list.GetItemData(row) == camera)
            return row;
    }
    IPlayModeMan* mode = GetPlayModeMan();
    const bool local = mode != nullptr && mode->GetPlayMode() == kMediaStatLocalPlayback;
    const std::wstring name = local ? GetLocalCameraShowName(camera) : GetCameraShowName(camera);
    // The name is looked up only when the row is made. The index InsertItem returns is used from
    // here on, not the count asked for.
    const int row = m_list.InsertItem(count, name.c_str());
    m_list.SetItemData(row, camera);
    return row;
}

void CDlgMediaStat::SetColumn(uint32_t camera, int column, const std::wstring& text) {
    const int row = RowOf(camera);
    // A negative row means the insertion failed, and the value is dropped.
    if (row >= 0)
        m_list.SetItemText(row, column, text.c_str());
}

void CDlgMediaStat::OnStatFPS(uint32_t camera) {
    IMediaStatMan* stats = GetMediaStatMan();
    // Without a statistics manager the cell shows a rate of 0 instead of keeping an old figure.
    SetColumn(camera, 1, FormatFpsText(stats != nullptr ? Rate(stats->GetFPS(camera)) : 0));
}

void CDlgMediaStat::OnStatBPS(uint32_t camera) {
    IMediaStatMan* stats = GetMediaStatMan();
    SetColumn(camera, 2, FormatByteRateText(stats != nullptr ? Rate(stats->GetBPS(camera)) : 0));
}

void CDlgMediaStat::OnStatTotalFPS(uint32_t camera) {
    IMediaStatMan* stats = GetMediaStatMan();
    SetColumn(camera, 3, FormatFpsText(stats != nullptr ? Rate(stats->GetTotalFPS(camera)) : 0));
}

void CDlgMediaStat::OnStatTotalBPS(uint32_t camera) {
    IMediaStatMan* stats = GetMediaStatMan();
    SetColumn(camera, 4, FormatByteRateText(stats != nullptr ? Rate(stats->GetTotalBPS(camera)) : 0));
}

void CDlgMediaStat::OnMove(int x, int y) {
    CDialog::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RequestRefresh(Key(this));
}

void CDlgMediaStat::OnDestroy() {
    // The sinks go first, so that no event can reach RowOf while the list is being torn down.
    LinkSinks(false);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->UnregisterList(Key(this), &m_list);
    CDialog::OnDestroy();
}
