#pragma once
// The folder picker: the shell's folder browser with an owner, a title, flags and a folder to
// select when it opens, and the chosen folder's path afterwards.
#include <string>

#include "platform/ui/shellbrowse.h"

class CBrowseForFolderW {
public:
    CBrowseForFolderW(HWND owner, LPCITEMIDLIST root, LPCWSTR title);
    virtual ~CBrowseForFolderW() = default;
    CBrowseForFolderW(const CBrowseForFolderW&) = delete;
    CBrowseForFolderW& operator=(const CBrowseForFolderW&) = delete;

    void SetOwner(HWND owner);
    void SetRoot(LPCITEMIDLIST root);
    void SetTitle(LPCWSTR title);
    void SetFlags(UINT flags);
    void SetInitialFolder(LPCWSTR path);
    const std::wstring& GetTitle() const { return title_; }
    UINT GetFlags() const { return info_.ulFlags; }
    int GetImage() const { return info_.iImage; }
    LPCWSTR GetFolderPath() const { return path_; }
    // True when a folder with a path of at most 259 characters was chosen.
    bool Browse();

    void EnableOK(BOOL enable);
    void SetSelection(LPCITEMIDLIST list);
    void SetSelection(LPCWSTR path);
    void SetStatusText(LPCWSTR text);

protected:
    virtual void OnInitialized();
    virtual void OnSelChanged(LPCITEMIDLIST) {}

private:
    static int Callback(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
    bool IsOpen() const { return browseWindow_ != nullptr; }

    std::wstring title_;
    BROWSEINFOW info_{};
    WCHAR path_[MAX_PATH] = {};
    WCHAR chosen_[MAX_PATH] = {};
    WCHAR initial_[MAX_PATH] = {};
    HWND browseWindow_ = nullptr;
};
