// Stand-ins for the information and download dialogs that no window builds yet: each call is noted
// in the fakes' call log, so the trees' commands can be followed. The application core's real ones
// replace this file once those dialogs exist.
#include <string>

#include "app/core/WindowCommands.h"
#include "app/core/tests/ManagerFakes.h"

void ShowServerInfo(uint32_t server) {
    coretest::Note("ShowServerInfo", {int64_t(server)});
}
void ShowCameraInfo(uint32_t camera) {
    coretest::Note("ShowCameraInfo", {int64_t(camera)});
}
void ShowCameraDebugInfo(uint32_t camera) {
    coretest::Note("ShowCameraDebugInfo", {int64_t(camera)});
}
void ShowCameraDownloadBatch(const std::set<uint32_t>& cameras, const std::wstring& prefix) {
    std::string line = "ShowCameraDownloadBatch";
    for (uint32_t camera : cameras) {
        line += " " + std::to_string(camera);
    }
    coretest::CallLog().push_back(line + " title#" + std::to_string(prefix.size()));
}
