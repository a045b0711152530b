/*
 * Runs a folder choice with the Win32 callback protocol on top of a QFileDialog or the picker
 * hook. A hidden BrowseWindow lives for the length of the call so that the callback has a window
 * handle to send its BFFM_ messages to. Those messages change the window's fields and, if there is
 * a dialog, the dialog too. In both branches the callback hears BFFM_INITIALIZED before the user
 * or the hook chooses, and the chosen path goes back as an item list the caller must free.
 */
#include "platform/ui/shellbrowse.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <cwchar>
#include <string>

#include "platform/ui/bridge.h"
#include "platform/ui/dialog.h"
#include "platform/ui/pickerpath.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/wnd.h"

namespace {

// The "item list" is simply the path's characters with a terminator, so PathOf can read it back by
// a cast. Returns null when the allocation fails; otherwise the block belongs to the caller.
LPITEMIDLIST MakeList(const std::wstring& path) {
    auto* block = static_cast<wchar_t*>(CoTaskMemAlloc((path.size() + 1) * sizeof(wchar_t)));
    if (!block) {
        return nullptr;
    }
    // std::wstring::copy writes no terminator, hence the next line and the extra character in the
    // allocation.
    path.copy(block, path.size());
    block[path.size()] = 0;
    return reinterpret_cast<LPITEMIDLIST>(block);
}

// A null list reads as an empty path. Only lists laid out as MakeList does may be passed in.
std::wstring PathOf(LPCITEMIDLIST list) {
    return list ? std::wstring(reinterpret_cast<const wchar_t*>(list)) : std::wstring();
}

// The window the callback talks to while the browser is open.
class BrowseWindow : public CWnd {
public:
    QFileDialog* dialog = nullptr;  // none when the picker hook answers
    // Last path set by the callback; the picker hook receives it as its starting folder.
    std::wstring selection;
    // Checked once more after the dialog closes: while it is false, even an accepted choice yields
    // null.
    bool okEnabled = true;
    std::wstring status;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case BFFM_SETSELECTIONW:
                // wParam TRUE: lParam is a path; FALSE: an item list.
                selection = wParam ? std::wstring(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"")
                                   : PathOf(reinterpret_cast<LPCITEMIDLIST>(lParam));
                if (dialog && !selection.empty()) {
                    dialog->setDirectory(zui::detail::ExistingFolder(zui::detail::PickerPath(selection)));
                }
                return TRUE;
            case BFFM_ENABLEOK:
                okEnabled = (wParam & 0xFF) != 0;
                if (dialog) {
                    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                        // The dialog's default button stands for OK here; its other buttons stay
                        // as they are.
                        if (button->isDefault()) {
                            button->setEnabled(okEnabled);
                        }
                    }
                }
                return 0;
            case BFFM_SETSTATUSTEXTW:
                status = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
                if (dialog) {
                    dialog->setLabelText(QFileDialog::FileName, QString::fromStdWString(status));
                }
                return 0;
            default:
                return CWnd::DefWindowProc(message, wParam, lParam);
        }
    }
};

void Notify(const BROWSEINFOW* info, HWND window, UINT message, LPARAM lParam) {
    if (info->lpfn) {
        info->lpfn(window, message, lParam, info->lParam);
    }
}

}  // namespace

void ILFree(LPITEMIDLIST list) {
    CoTaskMemFree(list);
}

// Fails on a null or empty list and on a path of MAX_PATH (260) characters or more, since the
// terminator needs a place: 259 is the longest that fits. On failure a non-null buffer is set to
// an empty string.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
    const std::wstring p = PathOf(list);
    if (!path || p.empty() || p.size() >= MAX_PATH) {
        if (path) {
            path[0] = 0;
        }
        return FALSE;
    }
    wcscpy(path, p.c_str());
    return TRUE;
}

LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info) {
    if (!info) {
        return nullptr;
    }
    BrowseWindow window;
    if (!window.CreateEx(0, L"BrowseForFolder", info->lpszTitle, WS_POPUP, 0, 0, 0, 0, info->hwndOwner, 0)) {
        return nullptr;
    }
    std::wstring chosen;
    bool accepted = false;
    if (zui::HasPickerHook()) {
        // Must come before the hook is asked, because a BFFM_SETSELECTIONW sent from the callback
        // fills window.selection.
        Notify(info, window.m_hWnd, BFFM_INITIALIZED, 0);
        accepted = zui::AskPickerHook("folder", window.selection, &chosen);
        if (accepted) {
            // This list lasts only for the callback's call, so a callback that wants the path
            // later has to copy it.
            LPITEMIDLIST changed = MakeList(chosen);
            Notify(info, window.m_hWnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(changed));
            CoTaskMemFree(changed);
        }
    } else {
        zui::detail::ModalOwner owner(CWnd::FromHandle(info->hwndOwner));
        QFileDialog dialog(owner.TopWidget(),
                           QString::fromStdWString(info->lpszTitle ? info->lpszTitle : L""));
        // BrowseWindow looks for QPushButton children and changes a label, which needs a dialog
        // built from Qt widgets.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(zui::detail::ExistingFolder(zui::detail::PickerPath(PathOf(info->pidlRoot))));
        // Set before BFFM_INITIALIZED goes out, so that a selection or status sent in reply
        // reaches the dialog and can override the root folder set above.
        window.dialog = &dialog;
        QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [&](const QString& path) {
            LPITEMIDLIST changed = MakeList(zui::detail::ChosenPath(path));
            Notify(info, window.m_hWnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(changed));
            CoTaskMemFree(changed);
        });
        Notify(info, window.m_hWnd, BFFM_INITIALIZED, 0);
        zui::detail::ActivateAfterOwnBoxes(&dialog);
        owner.Disable();
        zui::CModalScope modal(&dialog);
        accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (accepted) {
            chosen = zui::detail::ChosenPath(dialog.selectedFiles().front());
        }
        // The dialog is destroyed at the end of this block while the window lives on, so the
        // pointer must not outlast it.
        window.dialog = nullptr;
    }
    window.DestroyWindow();
    if (!accepted || !window.okEnabled) {
        return nullptr;
    }
    if (info->pszDisplayName) {
        const std::wstring name = QFileInfo(QString::fromStdWString(chosen)).fileName().toStdWString();
        // Longer names are cut to 259 characters to leave room for the terminator.
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        name.copy(info->pszDisplayName, n);
        info->pszDisplayName[n] = 0;
    }
    return MakeList(chosen);
}
