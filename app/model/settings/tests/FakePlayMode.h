#pragma once
// A play mode that tests set directly; live until told otherwise.
#include "app/model/settings/IPlayModeMan.h"

struct FakePlayMode : IPlayModeMan {
    int mode = 1;
    void SetPlayMode(int m) override { mode = m; }
    int GetPlayMode() override { return mode; }
    void OnPlayMode() override {}
    void OnPrePlayMode() override {}
};
