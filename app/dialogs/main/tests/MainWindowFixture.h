#pragma once
// The main window's tests run over the program's own composition root, with the settings store and
// the registry in a folder of the test's own, and the program folder's skin and resources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/core/AppWindows.h"
#include "app/core/InitializeMan.h"
#include "app/core/SkinStartup.h"
#include "app/dialogs/main/DisplaySource.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/registry.h"
#include "platform/ui/dialog.h"

namespace mainwindowtest {

namespace fs = std::filesystem;

// Serves posted messages and Qt's events until the condition holds, at most `rounds` times.
inline bool PumpUntil(const std::function<bool()>& done, int rounds = 200) {
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

inline void Pump() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The running program's main window as the managers see it.
struct TestWindows : IAppWindows {
    HWND main = nullptr;
    // The dialogs asked for, in order; none is made.
    std::vector<AppDialog> asked;
    int ChooseDisplay(RECT&, int&) override { return 3; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return main; }
    // The texts of the message boxes shown, each answered with Cancel.
    std::vector<std::wstring> boxes;
    int RunMessageBox(const std::wstring& text, const std::wstring&, BOOL) override {
        boxes.push_back(text);
        return IDCANCEL;
    }
    std::unique_ptr<CDialog> MakeDialog(AppDialog kind, const AppDialogArgs&) override {
        asked.push_back(kind);
        return nullptr;
    }
};

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("mainwindow_" + std::to_string(getpid()));
        fs::create_directories(root_ / "store");
        setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        zplat::SetRegistryFolder((root_ / "registry").string());
        zui::SetResourceFolder(GetModuleDirW() + L"/resources");
        int current = 1033;
        int fallback = 1033;
        InitSkinAndLanguage(GetModuleDirW(), current, fallback);
        const std::wstring store = Utf8ToWide((root_ / "store").string());
        standIns_.managers[kRegisterManSlot] = [store] {
            return Managed<IRegisterMan>(new CRegisterMan(store));
        };
        ASSERT_NE(CreateInitializeMan(standIns_), nullptr);
        SetAppWindows(&windows_);
        SetDisplaySource(&displays_);
    }
    void TearDown() override {
        SetDisplaySource(nullptr);
        SetAppWindows(nullptr);
        DestroyInitializeMan();
        UninitSkinAndLanguage();
        zplat::SetRegistryFolder("");
        unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root_);
    }

    fs::path root_;
    StandIns standIns_;
    TestWindows windows_;
    CScreenDisplaySource displays_;
};

}  // namespace mainwindowtest
