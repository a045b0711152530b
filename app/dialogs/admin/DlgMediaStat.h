#pragma once
// The local statistics window: one row per camera shown in the video windows with its current and
// average frame and byte rates, kept current from the media statistics.
#include "app/model/live/IMediaStatMan.h"
#include "platform/ui/dialog.h"
#include "platform/ui/listctrl.h"

class CDlgMediaStat : public CDialog,
                      public IStatFPSSink,
                      public IStatBPSSink,
                      public IStatTotalFPSSink,
                      public IStatTotalBPSSink {
public:
    explicit CDlgMediaStat(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;

    void OnStatFPS(uint32_t camera) override;
    void OnStatBPS(uint32_t camera) override;
    void OnStatTotalFPS(uint32_t camera) override;
    void OnStatTotalBPS(uint32_t camera) override;

    CListCtrl& GetList() { return m_list; }

private:
    void LinkSinks(bool link);
    // The camera's row, appended on its first event.
    int RowOf(uint32_t camera);
    void SetColumn(uint32_t camera, int column, const std::wstring& text);

    CListCtrl m_list;
};
