#pragma once
// The snapshot preview: shows the picture the core wrote to a temporary file, saves it as BMP or
// JPEG, prints it, and deletes the temporary file when closed unsaved. With snapshot type 0 it
// saves into the snapshot folder by itself and closes after a second.
#include <string>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"

// The picture area for a picture of that size when at most `available` fits beside the frame:
// never below 200 wide and the picture's height at that width.
SIZE SnapshotPictureArea(SIZE picture, SIZE available);

// Where a picture goes on a printed page, at its size on the screen (resolution screenX x
// screenY) as far as the page (page size and resolution) leaves half an inch of margin; `reduced`
// is the size of a smaller copy to print from, or the picture's own size. False when the page or
// picture is too small.
struct SnapshotPrintPlan {
    RECT page;
    SIZE reduced;
};
bool PlanSnapshotPrint(SIZE picture, int screenX, int screenY, int pageWidth, int pageHeight, int printerX,
                       int printerY, SnapshotPrintPlan& plan);

class CDlgSnapshot : public CDialogPopup {
public:
    // path: the temporary picture; name: the file name proposed for saving (without extension);
    // multi: the picture shows the whole video area.
    CDlgSnapshot(const std::wstring& path, const std::wstring& name, BOOL multi, CWnd* parent);
    ~CDlgSnapshot() override;
    CDlgSnapshot(const CDlgSnapshot&) = delete;
    CDlgSnapshot& operator=(const CDlgSnapshot&) = delete;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void DrawBackground(CDC* dc) override;
    void DrawContent(CDC* dc) override;

    void OnSave();
    void OnPrint();
    // Writes the picture to the target (BMP unless it ends in jpg or jpeg, ".bmp" appended to any
    // other extension) through a file beside it, so a failure leaves the target as it was and the
    // picture unsaved; the operator is then told why in a message box. True once saved.
    bool SaveAs(std::wstring target);

    // The temporary picture while it is not saved; empty afterwards.
    const std::wstring& GetTempPath() const { return m_path; }

private:
    bool LoadPicture();
    void AutoSave();
    bool PrintPicture(CDC* printer);
    // 0 once written, else the error number of the step that failed.
    int WriteBeside(const std::wstring& target, bool jpeg);

    std::wstring m_path;
    std::wstring m_name;
    BOOL m_multi;
    HBITMAP m_bitmap = nullptr;
    CRect m_margins;  // picture area to client edges: left, top, right, bottom
    CZkButtonST m_save;
    CZkButtonST m_print;
    CZkButtonST m_close;
};
