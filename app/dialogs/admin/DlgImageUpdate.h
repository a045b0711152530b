#pragma once
// Camera firmware update: the cameras of the chosen scope ticked in a tree, the FTP image server,
// account and image path they fetch the image from, and the log of each camera's update. The form
// is checked and remembered here; the update runner sends the request and follows the cameras.
#include <memory>

#include "app/dialogs/media/ImageUpdateHelper.h"
#include "app/skin/ui/ColumnTreeCtrl.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/treectrl.h"

class CDlgImageUpdate : public CDialogPopup {
public:
    // What the dialog lists: 0 one camera, 1 one server, 2 one group (the key of each), 3 all servers,
    // 4 the local servers (key 0).
    CDlgImageUpdate(int scopeKind, uint32_t scopeId, CWnd* parent);
    ~CDlgImageUpdate() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;

    // The ports an image server may have, both ends included.
    static constexpr uint32_t kPortMin = 1;
    static constexpr uint32_t kPortMax = 65535;

    void OnUpdate();
    CColumnTreeCtrl& GetCameraTree() { return m_cameraTree; }
    CTreeCtrl& GetLog() { return m_log; }

private:
    void InitControls();
    void LoadSettings();
    void UpdateButtonState();
    void OnServerChange();
    void OnShowValidOnly();
    int HelperKind() const;

    std::unique_ptr<CImageUpdateHelper> m_helper;
    int m_scopeKind;
    uint32_t m_scopeId;
    CZkButtonST m_close;
    CZkButtonST m_update;
    CZkEditBase m_user;
    CZkStaticText m_serverLabel;
    CZkStaticText m_portLabel;
    CZkStaticText m_userLabel;
    CZkStaticText m_passLabel;
    CZkStaticText m_pathLabel;
    CZkWComboBox m_server;
    CZkEditBase m_port;
    CZkEditBase m_pass;
    CExCheckBox m_validOnly;
    CExCheckBox m_savePass;
    CColumnTreeCtrl m_cameraTree;
    CTreeCtrl m_log;
    CZkEditBase m_path;
};
