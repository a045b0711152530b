#pragma once
// Dialogs built from our resource templates, modal and modeless, and the common dialogs.
//
// A template is "dialog_<id>.xml" in the resource folder (or ":/resources/" of Qt's resources):
//   <dialog id="130" caption="..." style="WS_POPUP|WS_CAPTION" x=".." y=".." width=".." height="..">
//     <control id="1" class="Button" text="OK" style="BS_DEFPUSHBUTTON|WS_TABSTOP" x= y= width= height=/>
//   </dialog>
// Rectangles are in dialog units and become pixels by one fixed rule: x * 3 / 2 horizontally and
// y * 13 / 8 vertically (the base units of the 8-point dialog font at 96 dots per inch). Styles are
// names joined by '|' or numbers; WS_CHILD and WS_VISIBLE are implied for controls.
#include <functional>
#include <string>

#include "platform/ui/wnd.h"

class ZUI_API CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};
// Attaches a member control object to the template's control (once).
ZUI_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class ZUI_API CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : templateId_(templateId), parentWnd_(parent) {}
    ~CDialog() override;

    // Runs the dialog modally: its owner is disabled, window timers, posted messages and the network
    // keep being served; answers the EndDialog result, or -1 when the template cannot be built.
    virtual INT_PTR DoModal();
    using CWnd::Create;
    // Creates the dialog modeless.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    UINT GetTemplateId() const { return templateId_; }
    // A library's dialog reads its template from its own Qt resources, ":/<module>/dialog_<id>.xml",
    // never from the program's resource folder, so its ids cannot clash with its host's.
    void SetTemplateModule(const std::wstring& module) { templateModule_ = module; }
    void GotoDlgCtrl(CWnd* control);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    // Makes the window for its owner: the parent given, or the modal dialog's owner.
    BOOL Build(CWnd* owner);
    UINT templateId_ = 0;
    std::wstring templateModule_;
    CWnd* parentWnd_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    INT_PTR result_ = 0;
};

ZUI_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
ZUI_API int AfxMessageBox(LPCWSTR text, UINT type = MB_OK);

// Open and save pickers (non-native). The filter is "Description|*.ext;*.ext2|...|".
class ZUI_API CFileDialog {
public:
    CFileDialog(BOOL openFile, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr, DWORD flags = 0,
                LPCWSTR filter = nullptr, CWnd* parent = nullptr);
    INT_PTR DoModal();
    std::wstring GetPathName() const { return path_; }
    std::wstring GetFileName() const;
    std::wstring GetFileExt() const;

private:
    bool open_;
    std::wstring defaultExt_, fileName_, filter_, path_;
    CWnd* parent_;
};

namespace zui {

// Where templates and menus are read from: this folder first, then Qt's ":/resources".
ZUI_API void SetResourceFolder(const std::wstring& folder);
ZUI_API std::wstring ResourcePath(const std::wstring& fileName);

// Test hooks. A modal hook is told of every dialog about to run modally (it may post to it); a
// message-box hook answers message boxes; a picker hook answers file pickers and the folder
// browser (kind "open", "save" or "folder", with the initial selection; false = cancelled) and the
// print dialog (kind "print": the chosen text names the PDF file to print to). Pass
// an empty function to remove one.
ZUI_API void SetModalHook(std::function<void(CDialog*)> hook);
ZUI_API void SetMessageBoxHook(
    std::function<int(const std::wstring& text, const std::wstring& caption, UINT type)> hook);
ZUI_API void SetPickerHook(
    std::function<bool(const std::string& kind, const std::wstring& initial, std::wstring* chosen)> hook);
// For the pickers of other files (shellbrowse.cpp): whether a hook is set, and its answer.
ZUI_API bool HasPickerHook();
ZUI_API bool AskPickerHook(const std::string& kind, const std::wstring& initial, std::wstring* chosen);

}  // namespace zui
