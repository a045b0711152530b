#pragma once
// The control's setting dialogs: the record folder (template 104), the snapshot save type and folder
// (105) and both in one (107). Each is drawn on its background picture with picture buttons, reads
// and writes the control's registry settings and is dragged by its caption.
#include <memory>
#include <string>
#include <vector>

#include "plovix/AtlBitmapButton.h"
#include "plovix/PictureDialog.h"

namespace plovix {

class IRegisterMan;

class CDlgSettingBase : public CPictureDialog {
public:
    // Control ids of the setting dialogs' templates.
    enum ControlId : int {
        kIdOk = 1,
        kIdCancel = 2,
        kIdViewSnapshot = 4,
        kIdViewRecord = 5,
        kIdClose = 1001,
        kIdBrowse = 1002,
        kIdRecordEdit = 1003,
        kIdAutomatic = 1004,
        kIdManual = 1005,
        kIdSnapshotEdit = 1006,
        kIdBrowseSnapshot = 1012,
        kIdBrowseRecord = 1013,
    };
    enum class Role { kEdit, kBrowse, kView, kChoice };
    enum class Folder { kNone, kRecord, kSnapshot };
    // A control besides OK, Cancel and close, which every setting dialog places alike.
    struct Place {
        int id;
        Role role;
        Folder folder;
        int x, y;
        int width = 0;  // an edit box's
    };
    struct Label {
        UINT text;
        int left, top, bottom;  // the right edge is 15 pixels inside the dialog's
    };
    struct Layout {
        UINT templateId;
        UINT background;
        UINT caption;
        int okCancelY;
        std::vector<Place> places;
        std::vector<Label> labels;
    };

    CDlgSettingBase(const Layout& layout, IRegisterMan& settings, CWnd* parent);
    ~CDlgSettingBase() override;

    // The save type being edited (1 automatic, 2 manual).
    int GetSnapshotType() const { return snapType_; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    // Stores what the dialog edits; false keeps it open.
    virtual bool Apply() = 0;
    // The folder in the edit box goes to the settings when they let it change; a refusal shows the
    // message and answers false.
    bool ApplyRecordFolder();
    bool ApplySnapshotFolder();
    void StoreSnapshotType();

    IRegisterMan& settings_;

private:
    void PaintLabels(CDC& dc) override;
    CAtlBitmapButton* Button(int id);
    const Place* Find(int id) const;
    void PlaceControls();
    void ShowSnapshotType();
    void Browse(Folder folder);
    void View(Folder folder);
    std::wstring EditText(int editId);
    bool ApplyFolder(bool allowed, int editId, bool (IRegisterMan::*set)(LPCWSTR), UINT error);

    const Layout& layout_;
    std::vector<std::unique_ptr<CAtlBitmapButton>> buttons_;
    std::wstring recordFolder_;
    std::wstring snapshotFolder_;
    int snapType_ = 2;
};

class CDlgRecordSetting final : public CDlgSettingBase {
public:
    explicit CDlgRecordSetting(IRegisterMan& settings, CWnd* parent = nullptr);

protected:
    bool Apply() override;
};

class CDlgSnapshotSetting final : public CDlgSettingBase {
public:
    explicit CDlgSnapshotSetting(IRegisterMan& settings, CWnd* parent = nullptr);

protected:
    bool Apply() override;
};

class CDlgActiveXSetting final : public CDlgSettingBase {
public:
    explicit CDlgActiveXSetting(IRegisterMan& settings, CWnd* parent = nullptr);

protected:
    bool Apply() override;
};

}  // namespace plovix
