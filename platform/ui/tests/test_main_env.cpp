// One QApplication for every test of the binary, on the offscreen platform unless told otherwise.
#include <QApplication>
#include <memory>

#include "platform/ui/dialog.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/uiloop.h"

namespace {

// Registers a test environment during static initialisation; its set-up builds the application
// before the resource folder is set and the message queue attached.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QApplication keeps referring to argc and argv, so they are static to outlive it.
        static int argc = 1;
        static char name[] = "platform_ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        zui::SetResourceFolder(QString::fromUtf8(ZELK_UI_TEST_RESOURCES).toStdWString());
        zui::AttachMessageQueue();
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// The test framework takes ownership and deletes the environment.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
