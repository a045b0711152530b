/*
 * Declares a popup that sits on ten notification interfaces: one for camera renames and nine for
 * download events. Each callback hands over just a camera id, so the id is the key that ties an
 * event to its entry in m_items and from there to the tree rows. The row helpers take one camera
 * and one Row, so an event can refresh a single line instead of the whole tree.
 */
#pragma once
// The running downloads: one tree item per camera with its progress and three detail rows, the
// selected job's details, and stopping one job or all of them. The download list keeps the jobs;
// the dialog only follows its events.
#include <array>
#include <cstdint>
#include <map>

#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/treectrl.h"

class CDlgDownloadManage : public CDialogPopup,
                           public ICameraRenameSink,
                           public IPBDownAppendCameraSink,
                           public IPBDownRemoveCameraSink,
                           public IPBDownFinishCameraSink,
                           public IPBDownPercentSink,
                           public IPBDownFlowRateSink,
                           public IPBDownTimeSink,
                           public IPBDownBPSSink,
                           public IPBDownStateSink,
                           public IPBDownStateTextSink {
public:
    static constexpr UINT kTemplate = 157;
    explicit CDlgDownloadManage(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;

    void OnCameraRename(uint32_t camera) override;
    void OnPBDownAppendCamera(uint32_t camera) override;
    void OnPBDownRemoveCamera(uint32_t camera) override;
    void OnPBDownFinishCamera(uint32_t camera) override;
    void OnPBDownPercent(uint32_t camera) override;
    void OnPBDownFlowRate(uint32_t camera) override;
    void OnPBDownTime(uint32_t camera) override;
    void OnPBDownBPS(uint32_t camera) override;
    void OnPBDownState(uint32_t camera) override;
    void OnPBDownStateText(uint32_t camera) override;

    void OnStop();
    void OnStopAll();
    uint32_t GetShownCamera() const { return m_shown; }

    CTreeCtrl m_tree;

private:
    // kRows must stay last: it counts the rows, 4 here, and sizes the arrays in m_items, so a new
    // row goes in before it.
    enum Row { kCameraRow, kSpeedRow, kAmountRow, kTimeRow, kRows };
    void AddCamera(uint32_t camera);
    void RemoveCamera(uint32_t camera);
    void ShowSelected();
    void SetRowText(uint32_t camera, Row row);
    void SetField(int id, uint32_t camera, const std::wstring& text);
    std::wstring RowText(uint32_t camera, Row row) const;
    void Register(bool on);

    uint32_t m_shown = 0;
    // Keyed by camera id, with the handles indexed by Row: kTimeRow is element 3. The handles
    // belong to m_tree and are dead once their item is deleted, so an entry has to go together
    // with its tree items.
    std::map<uint32_t, std::array<HTREEITEM, kRows>> m_items;
    CZkStaticText m_labels[12];
    CZkEditBase m_fields[11];
    CZkButtonST m_buttons[4];
};
