#include "plovix/ControlPicture.h"

#include <QImage>

#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"

namespace plovix {

HBITMAP LoadPictureResource(uint16_t id) {
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"Picture");
    const DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
    const void* data = size ? LockResource(LoadResource(nullptr, resource)) : nullptr;
    const QImage image =
        data ? QImage::fromData(static_cast<const uchar*>(data), static_cast<int>(size)) : QImage();
    return image.isNull() ? nullptr : zui::CreateBitmapFromImage(image);
}

SIZE GetBitmapSize(HGDIOBJ bitmap) {
    BITMAP info{};
    return bitmap && GetObjectW(bitmap, sizeof(info), &info) != 0 ? SIZE{info.bmWidth, info.bmHeight}
                                                                  : SIZE{0, 0};
}

}  // namespace plovix
