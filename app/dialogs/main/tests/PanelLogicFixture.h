#pragma once
// The panel logic's tests: the real kernels over an in-memory server tree (the media tests'
// fixture) with the program's English texts.
#include "app/core/SkinStartup.h"
#include "app/dialogs/media/tests/MediaFixture.h"
#include "base/PathUtil.h"

namespace paneltest {

class PanelLogicTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        mediatest::MediaTest::SetUp();
        int current = 1033;
        int fallback = 1033;
        InitSkinAndLanguage(GetModuleDirW(), current, fallback);
    }
    void TearDown() override {
        UninitSkinAndLanguage();
        mediatest::MediaTest::TearDown();
    }
};

}  // namespace paneltest
