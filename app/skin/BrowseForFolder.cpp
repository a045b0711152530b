/*
 * Runs the shell's folder browser and keeps the path of the folder chosen in it. Setters fill
 * info_ beforehand, Browse then blocks in the shell call, and the static Callback finds the object
 * through lParam and passes events on to the virtual handlers. browseWindow_ divides the two
 * phases: settings are ignored while it is set, and commands to the browser are ignored while it
 * is null.
 */
#include "app/skin/BrowseForFolder.h"

#include <cwchar>

#include "platform/winmsg.h"

CBrowseForFolderW::CBrowseForFolderW(HWND owner, LPCITEMIDLIST root, LPCWSTR title) {
    SetOwner(owner);
    SetRoot(root);
    SetTitle(title);
    info_.lpfn = &CBrowseForFolderW::Callback;
    info_.lParam = reinterpret_cast<LPARAM>(this);
    // The shell puts the display name into path_ first; after a successful choice Browse
    // overwrites it with the full path.
    info_.pszDisplayName = path_;
}

void CBrowseForFolderW::SetOwner(HWND owner) {
    if (!IsOpen()) {
        info_.hwndOwner = owner;
    }
}

void CBrowseForFolderW::SetRoot(LPCITEMIDLIST root) {
    if (!IsOpen()) {
        // Only the pointer is kept, so the caller's list must live until Browse returns.
        info_.pidlRoot = root;
    }
}

void CBrowseForFolderW::SetTitle(LPCWSTR title) {
    if (!IsOpen()) {
        title_ = title ? title : L"";
        // info_ points into title_, so the pointer has to be taken again after each assignment.
        info_.lpszTitle = title_.c_str();
    }
}

void CBrowseForFolderW::SetFlags(UINT flags) {
    if (!IsOpen()) {
        info_.ulFlags = flags;
    }
}

void CBrowseForFolderW::SetInitialFolder(LPCWSTR path) {
    if (IsOpen()) {
        return;
    }
    const std::wstring text = path ? path : L"";
    // 259 characters still leave room for the terminator; a longer path is ignored and the earlier
    // folder stays. Null clears it.
    if (text.size() < MAX_PATH) {
        text.copy(initial_, text.size());
        initial_[text.size()] = 0;
    }
}

bool CBrowseForFolderW::Browse() {
    LPITEMIDLIST list = SHBrowseForFolderW(&info_);
    if (!list) {
        browseWindow_ = nullptr;
        return false;
    }
    chosen_[0] = 0;
    // The conversion refuses a path that does not fit rather than handing back a cut one.
    const bool converted = SHGetPathFromIDListW(list, path_) != FALSE;
    // The list belongs to the caller of the shell function, so it is freed before either way out.
    ILFree(list);
    browseWindow_ = nullptr;
    if (!converted) {
        return false;
    }
    std::wcsncpy(chosen_, path_, MAX_PATH - 1);
    return true;
}

void CBrowseForFolderW::EnableOK(BOOL enable) {
    if (IsOpen()) {
        SendMessageW(browseWindow_, BFFM_ENABLEOK, static_cast<BYTE>(enable), 0);
    }
}

void CBrowseForFolderW::SetSelection(LPCITEMIDLIST list) {
    if (IsOpen()) {
        // wParam tells the overloads apart: FALSE for an id list, TRUE for a path.
        SendMessageW(browseWindow_, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(list));
    }
}

void CBrowseForFolderW::SetSelection(LPCWSTR path) {
    if (IsOpen()) {
        SendMessageW(browseWindow_, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path ? path : L""));
    }
}

void CBrowseForFolderW::SetStatusText(LPCWSTR text) {
    if (IsOpen()) {
        SendMessageW(browseWindow_, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(text ? text : L""));
    }
}

// A selection needs an open browser window, so the initial folder is applied here and not before
// the shell call.
void CBrowseForFolderW::OnInitialized() {
    if (initial_[0]) {
        SetSelection(static_cast<LPCWSTR>(initial_));
    }
}

int CBrowseForFolderW::Callback(HWND hwnd, UINT message, LPARAM lParam, LPARAM data) {
    auto* self = reinterpret_cast<CBrowseForFolderW*>(data);
    // Set before the handlers run, because the commands they may call do nothing while IsOpen is
    // false.
    self->browseWindow_ = hwnd;
    if (message == BFFM_INITIALIZED) {
        self->OnInitialized();
    } else if (message == BFFM_SELCHANGED) {
        self->OnSelChanged(reinterpret_cast<LPCITEMIDLIST>(lParam));
    }
    return 0;
}
