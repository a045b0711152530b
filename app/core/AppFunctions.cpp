// Only the four functions of AppFunctions.h live here, so a test that brings its own recording
// versions links without this file.
#include "app/core/AppFunctions.h"

#include "app/core/AppWindows.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/skin/ui/Balloon.h"
#include "app/text/LangText.h"
#include "app/text/SkinLookup.h"
#include "platform/ui/dialog.h"

namespace {

constexpr zelk::FontRole kBalloonFont = 6;
constexpr UINT kBalloonTimeout = 1500;
constexpr int kPresetLayoutCount = 32;

}  // namespace

// The box runs directly, not as a guarded dialog, so it can open over one. Outside a run (no main
// window to own it) the platform's box answers.
int ShowMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) {
    if (IAppWindows* windows = GetAppWindows())
        return windows->RunMessageBox(text, caption, showCancel);
    return MessageBoxW(nullptr, text.c_str(), caption.c_str(), showCancel ? MB_OKCANCEL : MB_OK);
}

int ShowAppMessageBox(const std::wstring& text, BOOL showCancel) {
    ITelvaneMan* telvane = GetInitializeMan() != nullptr ? GetTelvaneMan() : nullptr;
    return ShowMessageBox(text, telvane != nullptr ? telvane->GetTitle() : std::wstring(), showCancel);
}

void ShowBalloonAt(int x, int y, const std::wstring& text) {
    CFont* font = GetSkinFont(kBalloonFont);
    ShowBalloonMessage(x, y, std::wstring(), text, nullptr, font != nullptr ? HFONT(*font) : nullptr, nullptr,
                       kBalloonTimeout, 0, 0, FALSE);
}

std::wstring GetPresetLayoutName(int number) {
    if (number < 1 || number > kPresetLayoutCount)
        return GetLangText(L"IDS_PRESETLAYOUT_UNKNOW");
    return GetLangText(L"IDS_PRESETLAYOUT") + std::to_wstring(number);
}
