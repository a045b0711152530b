/*
 * Asks a camera for its SD recording status and lists the reply in a tree. Requests go out through
 * the online command manager, and the answer arrives at OnCameraGetSDRecordStatus, which rebuilds
 * the tree from the lines of FormatSDRecordStatus. Both buttons clear the tree and send a new
 * query, so it stays empty until the next reply.
 */
#include "app/dialogs/admin/DlgSDCardStatus.h"

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"

namespace {

constexpr UINT kSDCardStatusTemplateId = 159;
constexpr int kName = 2589;
constexpr int kTree = 2528;
constexpr int kReset = 2754;
constexpr int kReadAgain = 2511;

// A name's index is its bit number, here bits 0 to 10. A higher bit that is set shows only in the
// line of binary digits.
constexpr const wchar_t* kBitNames[] = {L"SESSIONNOMEDIA",  L"SESSIONNOTINSCHEDULE", L"FULLSTOP",
                                        L"INITERROR",       L"DUMPNOMEDIA",          L"DUMPMEDIAERROR1",
                                        L"DUMPMEDIAERROR2", L"DUMPMEDIAERROR3",      L"DUMPMEDIAERROR4",
                                        L"DUMPADJUSTFILE",  L"DUMPINSERTPACKETERROR"};

}  // namespace

std::vector<std::wstring> FormatSDRecordStatus(uint32_t status, uint32_t starts) {
    std::vector<std::wstring> lines;
    lines.push_back(L"录像启动次数: " + std::to_wstring(starts));
    // Binary digits, most significant first, in spite of the prefix.
    std::wstring bits;
    // A status of 5 gives 29 zeros and then 101; the loop below adds SESSIONNOMEDIA for bit 0 and
    // FULLSTOP for bit 2.
    for (int bit = 31; bit >= 0; --bit)
        bits += (status >> bit) & 1 ? L'1' : L'0';
    lines.push_back(L"SD卡状态: 0x" + bits);
    for (size_t bit = 0; bit < std::size(kBitNames); ++bit) {
        if ((status >> bit) & 1)
            lines.push_back(kBitNames[bit]);
    }
    return lines;
}

CDlgSDCardStatus::CDlgSDCardStatus(uint32_t camera, CWnd* parent)
    : CDialog(kSDCardStatusTemplateId, parent), m_camera(camera) {}

void CDlgSDCardStatus::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTree, m_tree);
}

BOOL CDlgSDCardStatus::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(kName, GetCameraShowName(m_camera));
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    // Registered before the query is sent, so that the reply cannot be missed.
    zelk::RegisterSink<ICameraGetSDRecordStatusSink>(online, this);
    if (online != nullptr)
        online->QuerySDRecordStatus(m_camera);
    return TRUE;
}

void CDlgSDCardStatus::OnCameraGetSDRecordStatus(uint32_t camera, const SDRecordStatusInfo* status) {
    // The sink also hears of other cameras' replies; only this dialog's camera may touch the tree.
    if (camera != m_camera || status == nullptr)
        return;
    m_tree.DeleteAllItems();
    // The reply's first field is the status word, its second the number of starts.
    for (const std::wstring& line : FormatSDRecordStatus(status->first, status->second))
        m_tree.InsertItem(line.c_str(), TVI_ROOT, TVI_LAST);
}

BOOL CDlgSDCardStatus::OnCommand(WPARAM wParam, LPARAM lParam) {
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    if (HIWORD(wParam) == BN_CLICKED && online != nullptr) {
        switch (LOWORD(wParam)) {
            case kReset:
                m_tree.DeleteAllItems();
                // The reset goes out before the query, so that the query asks for the state after
                // it.
                online->ResetSDRecordStatus(m_camera);
                online->QuerySDRecordStatus(m_camera);
                // The reply refills the tree.
                m_tree.DeleteAllItems();
                return TRUE;
            case kReadAgain:
                online->QuerySDRecordStatus(m_camera);
                m_tree.DeleteAllItems();
                return TRUE;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgSDCardStatus::OnDestroy() {
    // Unregistered while the dialog is still whole, so that a late reply does not reach a
    // destroyed tree.
    zelk::UnregisterSink<ICameraGetSDRecordStatusSink>(GetOnlineCmdKernelMan(), this);
    CDialog::OnDestroy();
}
