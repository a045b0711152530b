#pragma once
// The program's life: single instance, command line, language ids, the managers and the main
// window's modal run, and shutdown in reverse.
#include <string>

#include "app/core/AppWindows.h"
#include "app/core/InitializeMan.h"
#include "platform/wintypes.h"

class CDialog;

// Names another instance finds this one by.
inline constexpr const wchar_t kSingletonMutexName[] = L"Optivra-11-Singleton-Mutext-2011-05-19-Dorvel";
inline constexpr const wchar_t kSingletonWindowClass[] = L"#32770";
inline constexpr const wchar_t kSingletonWindowTitle[] = L"Optivra-11-Singleton-Window-2011-05-19-Dorvel";
// Sent to the running instance's hidden window: come to the front.
inline constexpr UINT WM_APP_ACTIVATE = WM_APP + 1001;

// The command line: the arguments after the program's name joined by single blanks.
void SetCmdLineText(const std::wstring& text);
std::wstring JoinCmdLine(int argc, const char* const* argv);
// -s: 2 no single-instance check, 1 always one instance, else one while at most one display.
int GetCmdLineInstanceMode();
// -l: the interface language, 0 when not given.
int GetCmdLineLangID();

// Displays attached to the desktop.
int GetDisplayCount();

// Start and stop the process-wide recording root, which starts and stops the storage library.
void InitBinRecordManage();
void UninitBinRecordManage();

// Shows a message box (once, at start-up) when the user's configuration folder cannot be made or
// written, so that nothing changed in this run could be kept.
void TellWhenStateCannotBeKept();
// Saves the settings store. A change that cannot be written (a full disk) stays in memory and is
// tried again at the next save; the operator is told once, with the start-up message, and again
// only after a save went through and a later one failed. The program saves once more as it ends,
// and says on its error stream when that save loses a change nobody was told of.
void SaveSettings();

// Runs one guarded dialog at a time: false (and nothing run) while another is open, which is
// brought to the front instead. A null dialog only asks whether none is open.
bool DoModalDialog(CDialog* dialog, INT_PTR* result = nullptr);

class CTelvaneApp {
public:
    // Stand-ins take the place of managers the composition root cannot build itself.
    explicit CTelvaneApp(IAppWindows& windows, StandIns standIns = {});
    ~CTelvaneApp();
    CTelvaneApp(const CTelvaneApp&) = delete;
    CTelvaneApp& operator=(const CTelvaneApp&) = delete;
    // The whole run; the main window's modal result, or 0 when a running instance was activated.
    INT_PTR InitInstance();
    // 0 after a run or a hand-over; non-zero when start-up or the hand-over failed.
    int ExitCode() const { return m_exitCode; }
    // Keys and the wheel go to the keyboard PTZ while the managers exist; never swallowed.
    BOOL PreTranslateMessage(MSG* msg);
    // The display went away under the windows: the shutdown that follows the main window, at once
    // and with the windows left as they are: the settings saved, the managers deleted (their
    // recordings close), the services taken down, and the storage library stopped once every minute
    // is closed, whatever dialog still holds it. Runs once; the process ends right after it.
    void EndWithoutWindows();

private:
    void AppInit();
    bool AppCreateManagers();
    void AppDestroyManagers();
    void AppUninit();

    IAppWindows& m_windows;
    StandIns m_standIns;
    int m_exitCode = 0;
    bool m_servicesUp = false;
    bool m_managersUp = false;
};
