#pragma once
// A right-hand tree panel on its template over the media tests' real kernels: the skin and language
// loaded, the panel's locator sharing the kernels and installed, the panel made in the play mode
// given (0 leaves the locator's) with four windows.
#include <memory>

#include "app/core/SkinStartup.h"
#include "app/dialogs/media/tests/MediaFixture.h"
#include "base/PathUtil.h"
#include "platform/ui/dialog.h"

namespace mediatest {

template <class Locator, class Panel, int Mode>
class TreePanelTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        zui::SetResourceFolder(GetModuleDirW() + L"/resources");
        int current = 1033;
        int fallback = 1033;
        InitSkinAndLanguage(GetModuleDirW(), current, fallback);
        panelLocator.serverKernel = locator.serverKernel;
        panelLocator.groupKernel = locator.groupKernel;
        panelLocator.cameraKernel = locator.cameraKernel;
        panelLocator.exInfo = locator.exInfo;
        panelLocator.settings = locator.settings;
        if (Mode != 0)
            panelLocator.playMode.mode = Mode;
        InstallInitializeMan(&panelLocator);
        panel = std::make_unique<Panel>(&host);
        // Made in its play mode, the panel restored a stored layout; these tests use four windows.
        panelLocator.layout.SetLayout(4, false);
        ASSERT_TRUE(panel->Create(Panel::kTemplate, &host));
        panel->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        panel.reset();
        InstallInitializeMan(nullptr);
        UninitSkinAndLanguage();
        MediaTest::TearDown();
    }
    template <class Control>
    Control* Item(int id) {
        return dynamic_cast<Control*>(panel->GetDlgItem(id));
    }
    void Command(UINT id) { panel->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    void Click(int id) {
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(panel->GetDlgItem(id)->m_hWnd));
    }
    bool Shown(uint32_t camera) { return panelLocator.videoCameras.GetIndex(camera) >= 0; }

    Locator panelLocator;
    skinuitest::RecordingParent host{400, 500};
    std::unique_ptr<Panel> panel;
};

}  // namespace mediatest
