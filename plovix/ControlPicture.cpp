/*
 * Loads the control's numbered PNG resources as bitmaps and measures bitmaps.
 */
#include "plovix/ControlPicture.h"

#include <string>

#include "platform/ui/gdi.h"

namespace plovix {

HBITMAP LoadPictureResource(uint16_t id) {
    return zui::LoadBitmapFile(L":/plovix/PICTURE/" + std::to_wstring(id) + L".png");
}

SIZE GetBitmapSize(HGDIOBJ bitmap) {
    BITMAP info{};
    // GetObjectW returns 0 on failure, so info is used only after it was filled.
    return bitmap && GetObjectW(bitmap, sizeof(info), &info) != 0 ? SIZE{info.bmWidth, info.bmHeight}
                                                                  : SIZE{0, 0};
}

}  // namespace plovix
