#pragma once
// The 32 preset layouts: whether each is stored, a preview of the selected one, saving the video
// area under a number, clearing it, switching the video area to it, and at most one checked layout.
#include "app/dialogs/media/PresetLayoutRectHelper.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "platform/ui/controls.h"
#include "platform/ui/listctrl.h"

class CDlgPresetLayout : public CDialogPopup {
public:
    static constexpr UINT kTemplate = 175;
    static constexpr int kLayouts = 32;
    // Names are drawn in 12, 10.5, 9.5 or 7.5 points as the window narrows.
    enum NameFont { kFont120, kFont105, kFont95, kFont75, kFonts };
    enum EmptyPicture { kFullPicture, kQuarterPicture, kEighthPicture, kPictures };

    explicit CDlgPresetLayout(CWnd* parent);
    ~CDlgPresetLayout() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;
    void DrawBackground(CDC* dc) override;
    void DrawContent(CDC* dc) override;

    void OnSave();
    void OnClear();
    void OnImport();
    // A click on an item, on its check box or elsewhere.
    void OnListClick(int item, bool onCheckBox);
    void UpdateButtons();
    // The preview of the selected layout into an area of that size at the DC's origin.
    void DrawPreview(CDC* dc, const CRect& area);
    CRect GetPreviewRect() const;
    static EmptyPicture PictureForWidth(int width);
    static NameFont FontForWidth(int width);

    CListCtrl m_list;
    // The empty-window picture: full size (the skin's), a quarter and an eighth of it (own).
    HBITMAP m_pictures[kPictures] = {};

private:
    int SelectedNumber() const;
    void AddLayoutItem(int number);
    void UpdateItemState(int index);
    void UpdateItemCheck(int index);
    void RepaintPreview();
    void DeletePictures();
    static HBITMAP CreateScaledBitmap(HBITMAP source, int divisor);

    CPresetLayoutRectHelper m_rects;
    CStatic m_preview;
    CZkButtonST m_buttons[6];
    HFONT m_fonts[kFonts] = {};
};
