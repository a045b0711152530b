// The active window and camera: the camera announced before the index, nothing for unchanged values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/servers/ActiveCameraMan.h"

namespace {

// Set man before the first event, as the camera handler reads through it.
struct Listener : IActiveCameraSink, IActiveIndexSink {
    CActiveCameraMan* man = nullptr;
    std::vector<std::string> log;
    void OnActiveCamera() override {
        // Reads the manager during the event, so the log shows which values were already stored at
        // that moment.
        log.push_back("camera " + std::to_string(man->GetActiveCamera()) + " at " +
                      std::to_string(man->GetActiveIndex()));
    }
    void OnActiveIndex(int old) override { log.push_back("index from " + std::to_string(old)); }
};

TEST(ActiveCamera, EventsFollowChanges) {
    CActiveCameraMan man(nullptr);
    Listener listener;
    listener.man = &man;
    man.Register<IActiveCameraSink>(&listener);
    man.Register<IActiveIndexSink>(&listener);
    EXPECT_EQ(man.GetActiveIndex(), -1);
    EXPECT_EQ(man.GetActiveCamera(), 0u);

    man.SetActive(2, 7, true);
    // The index still reads -1 while camera 7 is announced, so it is stored only after the camera
    // event.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"camera 7 at -1", "index from -1"}));
    listener.log.clear();
    man.SetActive(2, 7, true);
    man.SetActive(3, 7, true);
    man.SetActive(3, 8, true);
    // The repeated 2, 7 logs nothing, 3, 7 changes just the index and 3, 8 just the camera.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"index from 2", "camera 8 at 3"}));
    listener.log.clear();
    // With false the values are stored silently, so the same pair with true is no change.
    man.SetActive(4, 9, false);
    man.SetActive(4, 9, true);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_EQ(man.GetActiveIndex(), 4);
    EXPECT_EQ(man.GetActiveCamera(), 9u);
    man.Unregister<IActiveIndexSink>(&listener);
    man.Unregister<IActiveCameraSink>(&listener);
}

}  // namespace
