#include "app/core/CameraLists.h"

#include "app/core/InitializeMan.h"
#include "app/model/servers/ICameraKernelListMan.h"

std::vector<uint32_t> GetAllCameras() {
    std::vector<uint32_t> cameras;
    ICameraKernelListMan* list = GetCameraKernelListMan();
    if (list == nullptr)
        return cameras;
    for (uint32_t camera = list->GetFirstItem(); camera != 0; camera = list->GetNextItem(camera))
        cameras.push_back(camera);
    return cameras;
}

uint32_t GetPrevCamera(uint32_t camera) {
    ICameraKernelListMan* list = GetCameraKernelListMan();
    return list != nullptr ? list->GetPrevItem(camera) : 0;
}

uint32_t GetNextCamera(uint32_t camera) {
    ICameraKernelListMan* list = GetCameraKernelListMan();
    return list != nullptr ? list->GetNextItem(camera) : 0;
}
