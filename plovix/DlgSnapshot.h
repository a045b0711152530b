#pragma once
// plovix::CDlgSnapshot (template 106): the preview of a snapshot file that saves it into the
// snapshot folder, at once in the automatic save type or by a save picker in the manual one.
#include <memory>
#include <string>

#include "app/skin/SkinPicture.h"
#include "platform/ui/dialog.h"
#include "plovix/AtlBitmapButton.h"

namespace plovix {

class IRegisterMan;

// The preview's size for a picture of `picture` pixels in `space` (the monitor's work area less the
// dialog's frame); see the Snapshot dialog's rules: a 200 x 150 box grown to the space in 4:3.
SIZE SnapshotPreviewSize(SIZE picture, SIZE space);

class CDlgSnapshot final : public CDialog {
public:
    enum ControlId : int { kIdClose = 1001, kIdSave = 1008, kIdExit = 1009, kIdFrame = 1011 };
    // With `deleteOnClose` the picture file is moved where it is saved, or deleted at the end.
    CDlgSnapshot(const std::wstring& path, bool deleteOnClose, IRegisterMan& settings,
                 CWnd* parent = nullptr);
    ~CDlgSnapshot() override;

    SIZE GetPreviewSize() const { return preview_; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    CAtlBitmapButton* Attach(int id, UINT picture, const std::wstring& text);
    void PlaceButtons();
    // The picture file's own name (after its last separator) with ".bmp".
    std::wstring TargetName() const;
    void SaveTo(const std::wstring& target);
    void OnSave();

    std::wstring path_;
    const bool deleteOnClose_;
    bool moved_ = false;
    IRegisterMan& settings_;
    CSkinPicture picture_;
    CSkinPicture frame_;
    SIZE preview_{};
    CFont captionFont_;
    std::wstring caption_;
    CAtlBitmapButton close_;
    CAtlBitmapButton save_;
    CAtlBitmapButton exit_;
};

}  // namespace plovix
