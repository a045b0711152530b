/*
 * Declares a popup that is its own callback receiver: it inherits one sink for search answers, one
 * for conversion events and three for settings changes. Search answers narrow from cameras to
 * days, hours and minutes, and those after the camera list name the camera and time they belong
 * to. Conversion events carry a percentage, the finish or an error code. The two managers and the
 * converting flag are private state shared by the methods.
 */
#pragma once
// Converts the local recordings of one camera within a chosen time range to AVI files, with the
// source folders, destination folder and AVI standard flag of the settings.
#include "app/dialogs/media/AVIConvertSinks.h"
#include "app/dialogs/media/SearchedTimeRange.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/controls.h"
#include "platform/ui/treectrl.h"

class CDlgAVIConvert : public CDialogPopup,
                       public IAVIConvertSearchManageSink,
                       public IAVIConvertAVIManageSink,
                       public IAVISourPathSink,
                       public IAVIDestPathSink,
                       public IAVIStandardSink {
public:
    static constexpr UINT kTemplate = 130;
    explicit CDlgAVIConvert(CWnd* parent);
    ~CDlgAVIConvert() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // By MFC's rule a nonzero return means the notification was handled, and the answer for the
    // sending control goes through result.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;

    void OnSearchCamera(const uint32_t* cameras, int count) override;
    void OnSearchDay(uint32_t camera, const uint32_t* days, int count) override;
    // Cameras and days come with a count, but hours and minutes do not, so their array length is a
    // fixed agreement with the sender.
    void OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) override;
    void OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) override;

    void OnAVIConvertProgress(int percent) override;
    void OnAVIConvertFinish() override;
    void OnAVIConvertError(int code) override;

    void OnAVISourPath() override;
    void OnAVIDestPath() override;
    void OnAVIStandard() override;

    void OnSourceFolders();
    void OnStandardClick();
    void OnBrowseDest();
    void OnOpenDest();
    void OnConvert();
    void StopConversion();
    bool CheckInput();
    bool CanClose();

    CTreeCtrl m_tree;
    CSearchedTimeRange m_range;
    CProgressCtrl m_progress;
    CZkEditBase m_dest;
    CExCheckBox m_standard;

private:
    void CreateManagers();
    void ReleaseManagers();
    void StartConversion();
    uint32_t SelectedCamera() const;
    void ShowResult(const std::wstring& text);

    // Both managers are null from construction until they are set.
    RecordMan::IBinSearchManage* m_search = nullptr;
    RecordMan::IBinAVIConvertManage* m_convert = nullptr;
    bool m_converting = false;
    CZkStaticText m_labels[9];
    CZkButtonST m_buttons[7];
};
