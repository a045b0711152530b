#pragma once
// Browses the recordings kept below a set of local folders, camera by camera down to the minute,
// and deletes a camera's, a day's, an hour's or a minute's recordings after asking.
#include <string>
#include <vector>

#include "app/dialogs/media/FolderListTree.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "media/record/IBinSearchManage.h"
#include "platform/ui/treectrl.h"

class CDlgRecordSearch : public CDialogPopup, public RecordMan::IBinSearchManageSink {
public:
    static constexpr UINT kTemplate = 131;
    CDlgRecordSearch(const std::vector<std::wstring>& folders, CWnd* parent);
    ~CDlgRecordSearch() override;

    // The folders in the set's order; kept after the window has closed.
    std::vector<std::wstring> GetSearchPaths() const;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;
    void DrawContent(CDC* dc) override;

    void OnSearchCamera(const uint32_t* cameras, int count) override;
    void OnSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) override;
    void OnSearchDay(uint32_t camera, const uint32_t* days, int count) override;
    void OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) override;
    void OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) override;
    void OnSearchSize(uint32_t, uint32_t, uint32_t) override {}
    void OnSearchError(int code) override;
    void OnDeleterError(uint32_t camera, int code) override;

    void OnAddFolder();
    void OnDeleteFolder();
    void OnSearch();
    // Which recordings a delete button removes: 2809 camera, 2811 day, 2814 hour, 2815 minute.
    void OnDelete(int button);

    CTreeCtrl m_folderTree;
    CTreeCtrl m_cameraTree;
    CZkComboBox m_days;
    CZkComboBox m_hours;
    CZkComboBox m_minutes;
    CZkEditBase m_first;
    CZkEditBase m_last;

private:
    uint32_t SelectedCamera() const;
    static int ListValue(const CZkComboBox& list);
    uint32_t ChosenDay() const;
    void ClearLists();
    void EmptyFromHours();
    HTREEITEM FindCamera(uint32_t camera) const;
    void RemoveSelectedMinute();
    void RemoveSelectedHour();
    void RemoveSelectedDay();
    // Deletes the list's selected item and selects the one now at its place; false when it emptied.
    static bool RemoveSelected(CZkComboBox& list);
    static void AppendFlags(CZkComboBox& list, const uint8_t* flags, int count);
    void SearchHours();
    void SearchMinutes();

    CFolderListTree m_folders;
    RecordMan::IBinSearchManage* m_search = nullptr;
    CZkButtonST m_buttons[9];
    CZkStaticText m_labels[7];
};
