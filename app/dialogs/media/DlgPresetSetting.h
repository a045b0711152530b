#pragma once
// The preset points of the active PTZ camera: every position it offers, the stored ones with their
// names; setting, deleting and clearing go to the camera at once.
#include <cstdint>
#include <map>
#include <string>

#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/treectrl.h"

// A stored preset as the preset lists show it: the number, "-->" and the name.
std::wstring PresetItemText(int number, const std::wstring& name);

// Preset commands of the online-command kernel.
enum PresetCode { kPresetQuery = 17, kPresetSet = 20, kPresetDelete = 21 };

class CDlgPresetSetting : public CDialogPopup,
                          public IActiveCameraSink,
                          public ICameraStateChangeSink,
                          public ICameraGetPresetInfoSink {
public:
    static constexpr UINT kTemplate = 172;

    CDlgPresetSetting(uint32_t camera, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;
    void DrawContent(CDC* dc) override;

    void OnActiveCamera() override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) override;

    void BuildPresetTree(const PresetInfoList& list);
    void UpdateControls();
    void OnSet();
    void OnDelete();
    void OnClear();
    // The tree item of a preset number; null when it is not listed.
    HTREEITEM FindItem(int number) const;

    CTreeCtrl m_tree;

private:
    int SelectedNumber() const;
    uint32_t CameraType() const;
    void SendPreset(int code, int number, const std::wstring& text);
    void EnableActions(bool ok);

    std::map<int, HTREEITEM> m_items;
    std::map<int, std::wstring> m_stored;
    uint32_t m_camera;
    CZkStaticText m_label;
    CZkEditBase m_name;
    CZkButtonST m_buttons[5];
};
