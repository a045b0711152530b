#include "app/core/TelvaneApp.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cwctype>
#include <exception>
#include <vector>

#include "app/config/ConfigFolder.h"
#include "app/config/RegisterMan.h"
#include "app/core/AppFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/core/LangID.h"
#include "app/core/SkinStartup.h"
#include "app/model/live/IKeyboardPTZMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "app/util/MonitorUtil.h"
#include "base/CaseFold.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "media/record/IBinRecordManage.h"
#include "media/record/RecordTypes.h"
#include "platform/codepage.h"
#include "platform/instance.h"
#include "platform/lasterror.h"
#include "platform/ui/dialog.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/uitypes.h"
#include "platform/winmsg.h"
#include "serverman/ServerManInst.h"

namespace {

std::wstring g_cmdLine;
bool g_keyForwarding = false;
CDialog* g_guardedDialog = nullptr;

// The decimal value at the start of the text: blanks skipped, an optional sign, digits up to the
// first other character; no digits give 0 and values beyond an int saturate.
int DecimalPrefix(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return INT_MAX;
    return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The first blank-separated token longer than two characters that is "-" and the letter (either
// case) gives the value; tabs do not separate.
int CmdLineOption(wchar_t letter) {
    std::wstring token;
    size_t start = 0;
    while (start <= g_cmdLine.size()) {
        size_t end = g_cmdLine.find(L' ', start);
        if (end == std::wstring::npos)
            end = g_cmdLine.size();
        token = g_cmdLine.substr(start, end - start);
        if (token.size() > 2 && token[0] == L'-' && FoldLowerW(token[1]) == letter)
            return DecimalPrefix(token.substr(2));
        start = end + 1;
    }
    return 0;
}

// A store that could not be read left the operator's servers, layouts and every other setting
// behind: say so before the main window opens with the defaults.
void TellOfUnreadableSettings(IAppWindows& windows) {
    const auto* store = dynamic_cast<const CRegisterMan*>(GetRegisterMan());
    if (store != nullptr && !store->GetKeptAsidePath().empty())
        windows.RunMessageBox(FormatLangText1(L"IDS_SETTINGS_RESET", store->GetKeptAsidePath()),
                              GetLangText(IDS_PROJECTNAME), FALSE);
}

// Nothing changed from now on can be kept: said on the error stream, and in a box while the
// program still runs its windows.
void TellStateNotKept(const std::wstring& folder, bool box = true) {
    std::fprintf(stderr, "Optivra: %s cannot be written; settings are not kept\n",
                 NativePathW(folder).c_str());
    if (box)
        ShowAppMessageBox(FormatLangText1(L"IDS_CONFIG_NOT_WRITABLE", folder), FALSE);
}

// Whether a failed save was told since the settings last reached the disk.
bool g_saveFailureTold = false;

// Saves the store; a failure not told yet is told.
void SaveAndTell(bool box) {
    IRegisterMan* store = GetRegisterMan();
    if (store == nullptr)
        return;
    if (store->Save()) {
        g_saveFailureTold = false;
        return;
    }
    if (g_saveFailureTold)
        return;
    // Noted before the box: the save timer runs on while the box is open.
    g_saveFailureTold = true;
    TellStateNotKept(ProgramConfigFolders().user, box);
}

// Brings the running instance to the front; false when its window could not be reached.
bool ActivateRunningInstance() {
    HWND running = FindWindowW(kSingletonWindowClass, kSingletonWindowTitle);
    if (running == nullptr || !IsWindow(running))
        return false;
    SetLastError(0);
    SendMessageW(running, WM_APP_ACTIVATE, 0, 0);
    return GetLastError() == 0;
}

}  // namespace

void SetCmdLineText(const std::wstring& text) {
    g_cmdLine = text;
}

std::wstring JoinCmdLine(int argc, const char* const* argv) {
    std::wstring text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += L' ';
        text += AcpToWide(argv[i]);
    }
    return text;
}

int GetCmdLineInstanceMode() {
    return CmdLineOption(L's');
}

int GetCmdLineLangID() {
    return CmdLineOption(L'l');
}

int GetDisplayCount() {
    DisplayModeList* modes = EnumDisplayModes();
    const int count = GetDisplayModeCount(modes);
    FreeDisplayModeList(modes);
    return count;
}

bool DoModalDialog(CDialog* dialog, INT_PTR* result) {
    if (g_guardedDialog != nullptr) {
        // A second request shows the operator the dialog that is open instead.
        if (dialog != nullptr && g_guardedDialog->IsWindowVisible())
            g_guardedDialog->SetForegroundWindow();
        return false;
    }
    if (dialog == nullptr)
        return true;
    g_guardedDialog = dialog;
    const INT_PTR answer = dialog->DoModal();
    if (result != nullptr)
        *result = answer;
    g_guardedDialog = nullptr;
    return true;
}

namespace {
IAppWindows* g_appWindows = nullptr;
}  // namespace

IAppWindows* GetAppWindows() {
    return g_appWindows;
}

void SetAppWindows(IAppWindows* windows) {
    g_appWindows = windows;
}

CTelvaneApp::CTelvaneApp(IAppWindows& windows, StandIns standIns)
    : m_windows(windows), m_standIns(std::move(standIns)) {
    SetAppWindows(&windows);
}

CTelvaneApp::~CTelvaneApp() {
    SetAppWindows(nullptr);
}

INT_PTR CTelvaneApp::InitInstance() {
    m_exitCode = 0;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kSingletonMutexName);
    const bool first = !(mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS);
    const int mode = GetCmdLineInstanceMode();
    const bool single = mode == 1 || (mode != 2 && GetDisplayCount() <= 1);
    if (single && !first) {
        if (!ActivateRunningInstance()) {
            std::fprintf(stderr,
                         "Optivra: the program runs already for this user, but its window could not be "
                         "brought to the front (it may still be starting)\n");
            m_exitCode = 1;
        }
        CloseHandle(mutex);
        return 0;
    }

    INT_PTR result = 0;
    AppInit();
    RECT placement{};
    int number = 0;
    try {
        const int choice = m_windows.ChooseDisplay(placement, number);
        if (choice == 1 || choice == 2) {
            ScreenIndex = number;
        } else {
            placement = RECT{};
            ScreenIndex = 0;
        }
        if (AppCreateManagers()) {
            TellWhenStateCannotBeKept();
            ServerMan::SetPrintOutput(2);
            ServerMan::SetPrintType(6);
            ServerMan::SetPrintContent(1);
            try {
                TellOfUnreadableSettings(m_windows);
                result = m_windows.RunMainWindow(placement);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "Optivra: the main window ended by an error: %s\n", error.what());
                m_exitCode = 1;
            }
            AppDestroyManagers();
        } else {
            m_exitCode = 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Optivra: start-up failed: %s\n", error.what());
        m_exitCode = 1;
    }
    AppUninit();
    if (mutex != nullptr)
        CloseHandle(mutex);
    return result;
}

void TellWhenStateCannotBeKept() {
    const std::wstring folder = ProgramConfigFolders().user;
    if (MakePrivateFolder(folder) && ::access(NativePathW(folder).c_str(), W_OK) == 0)
        return;
    TellStateNotKept(folder);
}

void SaveSettings() {
    SaveAndTell(true);
}

void CTelvaneApp::EndWithoutWindows() {
    AppDestroyManagers();
    AppUninit();
    // The process ends from inside whatever loop is running, without its exit handlers, and a
    // dialog left open there (the record search, the AVI converter) still holds a start of the
    // storage library: it stops here all the same, once its worker has closed every minute. The
    // record manager itself is left alone, as one of its calls may be what this loop runs under.
    RecordMan::EndStorage();
}

void CTelvaneApp::AppInit() {
    m_servicesUp = true;
    // No COM here.
    InitLanguageIDs();
    InitBinRecordManage();
    CorrectLanguageIDs(
        [](int& current, int& fallback) { InitSkinAndLanguage(GetModuleDirW(), current, fallback); });
}

bool CTelvaneApp::AppCreateManagers() {
    if (CreateInitializeMan(m_standIns) == nullptr)
        return false;
    m_managersUp = true;
    g_keyForwarding = true;
    zui::SetPreTranslateHook([this](MSG* msg) { return PreTranslateMessage(msg) != FALSE; });
    return true;
}

void CTelvaneApp::AppDestroyManagers() {
    if (!m_managersUp)
        return;
    // A change made since the last save is lost when this save cannot write: said on the error
    // stream, as no window is left to say it in.
    SaveAndTell(false);
    m_managersUp = false;
    g_keyForwarding = false;
    zui::SetPreTranslateHook({});
    DestroyInitializeMan();
}

void CTelvaneApp::AppUninit() {
    if (!m_servicesUp)
        return;
    m_servicesUp = false;
    UninitSkinAndLanguage();
    UninitBinRecordManage();
}

void InitBinRecordManage() {
    RecordMan::GetBinRecordManage()->InitStorage();
}

void UninitBinRecordManage() {
    RecordMan::GetBinRecordManage()->UninitStorage();
}

BOOL CTelvaneApp::PreTranslateMessage(MSG* msg) {
    if (!g_keyForwarding || msg == nullptr || GetInitializeMan() == nullptr)
        return FALSE;
    IKeyboardPTZMan* keyboard = GetKeyboardPTZMan();
    if (keyboard == nullptr)
        return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN:
            keyboard->OnKeyDown(msg->lParam, msg->wParam);
            break;
        case WM_KEYUP:
            keyboard->OnKeyUp(msg->lParam, msg->wParam);
            break;
        case WM_MOUSEWHEEL:
            keyboard->OnMouseWheel(msg->lParam, msg->wParam);
            break;
        default:
            break;
    }
    return FALSE;
}
