/*
 * Checks that picture values and the two display flags are kept per camera and per play mode, and
 * that removals clear them. The test changes mode.mode between calls, so each read goes to the
 * table of the mode set at that moment.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/model/settings/tests/FakePlayMode.h"
#include "app/model/servers/tests/NullCameraLocal.h"
#include "app/model/settings/BCHSMan.h"

namespace {

struct CameraRemovals : CameraRemoveObservable {
    void OnCameraRemove(uint32_t camera) override {
        Notify(zelk::COperator<ICameraRemoveSink, &ICameraRemoveSink::OnCameraRemove, uint32_t>(camera));
    }
};

std::array<int, 4> Read(IBCHSMan& man, uint32_t camera) {
    // Starts at -1, so an output left unwritten cannot pass for the 0 of a camera without values.
    std::array<int, 4> v{-1, -1, -1, -1};
    man.GetBCHS(camera, &v[0], &v[1], &v[2], &v[3]);
    return v;
}

TEST(PictureAdjustment, OneTablePerPlayModeAndRemovedCamerasForgotten) {
    FakePlayMode mode;
    CameraRemovals removals;
    NullCameraLocal localRemovals;  // re-raises the removal
    CBCHSMan man(&mode, &removals, &localRemovals);
    const uint32_t camera = 5;

    man.SetBCHS(camera, 10, 20, 30, 40);
    mode.mode = 2;
    EXPECT_EQ(Read(man, camera), (std::array<int, 4>{0, 0, 0, 0}));
    man.SetDisplayFlagA(camera, true);
    man.SetBCHS(camera, 1, 2, 3, 4);
    EXPECT_TRUE(man.GetDisplayFlagA(camera));
    EXPECT_FALSE(man.GetDisplayFlagB(camera));
    mode.mode = 4;
    man.SetDisplayFlagB(camera, true);
    mode.mode = 1;
    EXPECT_EQ(Read(man, camera), (std::array<int, 4>{10, 20, 30, 40}));
    EXPECT_FALSE(man.GetDisplayFlagA(camera));

    // This removal empties modes 1 and 2 but leaves the flag of mode 4, which goes only with the
    // local removal further down.
    removals.OnCameraRemove(camera);
    EXPECT_EQ(Read(man, camera), (std::array<int, 4>{0, 0, 0, 0}));
    mode.mode = 2;
    EXPECT_FALSE(man.GetDisplayFlagA(camera));
    mode.mode = 4;
    EXPECT_TRUE(man.GetDisplayFlagB(camera));
    localRemovals.OnCameraLocalRemove(camera);
    EXPECT_FALSE(man.GetDisplayFlagB(camera));
}

}  // namespace
