/*
 * Wraps the system's folder and save-file pickers so that callers pass and receive plain strings,
 * with an empty result for a cancelled dialog, and offers two drawing helpers. The save picker's
 * inputs are first converted to the form the dialog class expects. The text helper puts the device
 * context back as it found it.
 */
#include "app/core/DialogFunctions.h"

#include "app/skin/BrowseForFolder.h"
#include "base/PathUtil.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"

namespace {

constexpr UINT kFileSystemFoldersOnly = 1;
constexpr size_t kLongestFileName = kMaxPathChars - 1;

// "Text\0*.txt\0\0" becomes the picker's "Text|*.txt|".
std::wstring PickerFilter(const std::wstring& filter) {
    std::wstring converted;
    size_t start = 0;
    // An empty item, which is what the second NUL produces, ends the list. If the last NUL is
    // missing, the item runs to the end of the string and start then lies past the size, which
    // also ends the loop.
    while (start < filter.size() && filter[start] != L'\0') {
        const size_t end = std::min(filter.find(L'\0', start), filter.size());
        converted += filter.substr(start, end - start) + L'|';
        start = end + 1;
    }
    return converted;
}

}  // namespace

std::wstring SelectFolderPath(HWND owner, const std::wstring& title, UINT flags,
                              const std::wstring& startFolder) {
    CBrowseForFolderW browser(owner, nullptr, title.c_str());
    browser.SetFlags(flags | kFileSystemFoldersOnly);
    browser.SetInitialFolder(startFolder.c_str());
    return browser.Browse() ? std::wstring(browser.GetFolderPath()) : std::wstring();
}

std::wstring SelectSaveFilePath(HWND owner, const std::wstring& initialFolder, const std::wstring& filter,
                                const std::wstring& fileName, const std::wstring& defaultExt, DWORD flags) {
    // The cut is made before the folder is put in front, so the limit applies to the name and not
    // to the joined path.
    std::wstring name = fileName.substr(0, kLongestFileName);
    // The picker starts in the folder of the name it selects.
    if (!initialFolder.empty() && name.find_first_of(L"\\/") == std::wstring::npos)
        name = RemoveTrailingBackslashW(initialFolder) + L"/" + name;
    // FALSE selects the Save As form of the dialog.
    CFileDialog dialog(FALSE, defaultExt.empty() ? nullptr : defaultExt.c_str(), name.c_str(),
                       flags != 0 ? flags : kOFNHideReadOnly | kOFNOverwritePrompt,
                       PickerFilter(filter).c_str(), owner != nullptr ? CWnd::FromHandle(owner) : nullptr);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::wstring();
}

void FillRectSolid(CDC* dc, const RECT& rect, COLORREF colour) {
    dc->FillSolidRect(&rect, colour);
}

void DrawRectText(CDC* dc, const RECT& rect, const std::wstring& text, COLORREF colour, CFont* font,
                  UINT flags) {
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // Selected before measuring, because the wrapped height depends on the font.
    CFont* oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
    const COLORREF oldColour = dc->SetTextColor(colour);
    RECT area = rect;
    // DrawText centres vertically only for single-line text, so wrapped text is measured and its
    // area narrowed by hand. Text 40 high in an area of 100 leaves 60 spare, 30 at each end. Text
    // that is too tall keeps the full rectangle and starts at its top.
    if ((flags & DT_VCENTER) != 0 && (flags & DT_WORDBREAK) != 0) {
        RECT measured = rect;
        dc->DrawText(text, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        const int spare = (rect.bottom - rect.top) - (measured.bottom - measured.top);
        if (spare > 0) {
            area.top += spare / 2;
            area.bottom -= spare / 2;
        }
    }
    dc->DrawText(text, &area, flags | DT_NOPREFIX);
    dc->SetTextColor(oldColour);
    if (oldFont != nullptr)
        dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}
