// The application's message box and balloon as the tests see them: calls are recorded.
#include "app/skin/ui/tests/skinui_fakes.h"
#include "platform/ui/uitypes.h"

namespace skinuitest {
FakeApp& App() {
    static FakeApp app;
    return app;
}
}  // namespace skinuitest

int ShowMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) {
    skinuitest::App().boxes.push_back({text, caption, showCancel != 0});
    return IDOK;
}

int ShowAppMessageBox(const std::wstring& text, BOOL showCancel) {
    return ShowMessageBox(text, L"app", showCancel);
}

void ShowBalloonAt(int x, int y, const std::wstring& text) {
    skinuitest::App().balloons.push_back({x, y, text});
}

std::wstring GetPresetLayoutName(int number) {
    return L"Preset " + std::to_wstring(number);
}
