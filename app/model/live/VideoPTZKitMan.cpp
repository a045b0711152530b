/*
 * Translates pan and tilt directions and window rectangles from what the user sees into what the
 * camera has to be told. The mirror and flip flags come from the session for window input and from
 * m_bchsMan for image input, and one helper turns either pair into a direction. A rectangle is
 * first shifted for the displayed part of the picture, then turned to match the flags. Nothing is
 * cached, so each call reads the current state.
 */
#include "app/model/live/VideoPTZKitMan.h"

#include "app/core/DeviceKind.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/settings/IBCHSMan.h"

namespace {

// The camera reports its picture turned half a turn.
constexpr uint32_t kOrientationTurned = 1;
constexpr int kPartScale = 10000;

int MapByFlags(bool mirrored, bool flipped, int direction) {
    // Mirror and flip together are a half turn, so the pair is tested before the single flags,
    // which would otherwise win.
    if (mirrored && flipped)
        return RotatePTZDirection(direction);
    if (mirrored)
        return MirrorPTZDirection(direction);
    if (flipped)
        return FlipPTZDirection(direction);
    return direction;
}

}  // namespace

int CVideoPTZKitMan::MapDirection(uint32_t camera, int direction) {
    if (m_videoCameraMan->GetIndex(camera) < 0)
        return direction;
    return MapByFlags(m_videoSessionMan->IsMirrored(camera), m_videoSessionMan->IsFlipped(camera), direction);
}

int CVideoPTZKitMan::MapImageDirection(uint32_t camera, int direction) {
    return MapByFlags(m_bchsMan->GetDisplayFlagA(camera), m_bchsMan->GetDisplayFlagB(camera), direction);
}

RECT CVideoPTZKitMan::MapWindowRect(uint32_t camera, int width, int height, RECT rect) {
    // A window without size (its session is gone) has no picture to map into.
    if (width <= 0 || height <= 0)
        return rect;
    const RECT part = m_videoSessionMan->GetVideoPart(camera);
    if (part.right > part.left && part.bottom > part.top) {
        const int cx = (rect.left + rect.right) / 2;
        const int cy = (rect.top + rect.bottom) / 2;
        const double pw = part.right - part.left;
        const double ph = part.bottom - part.top;
        // The centre from window pixels into picture pixels, then relative to the centre of the
        // displayed part.
        const int x = static_cast<int>((part.left + pw * cx / width) * width / kPartScale);
        const int y = static_cast<int>((part.top + ph * cy / height) * height / kPartScale);
        const int a =
            static_cast<int>(static_cast<double>(part.left + part.right) * width / (2 * kPartScale));
        const int b =
            static_cast<int>(static_cast<double>(part.top + part.bottom) * height / (2 * kPartScale));
        // Moves the rectangle without resizing it. With width 800 and a part from 2500 to 7500, a
        // centre at 600 gives x 500 and a 400, so dx is -100 and the centre lands on 500.
        const int dx = x - cx + width / 2 - a;
        const int dy = y - cy + height / 2 - b;
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
    }
    if (m_videoCameraMan->GetIndex(camera) < 0)
        return rect;
    bool mirrored = m_videoSessionMan->IsMirrored(camera);
    bool flipped = m_videoSessionMan->IsFlipped(camera);
    // A half turn is a mirror plus a flip, so both flags are inverted; a picture already shown
    // mirrored and flipped then needs no change.
    if (m_cameraKernelMan->GetCameraFlagsEx(camera) == kOrientationTurned) {
        mirrored = !mirrored;
        flipped = !flipped;
    }
    const PictureRect in{static_cast<int>(rect.left), static_cast<int>(rect.top),
                         static_cast<int>(rect.right), static_cast<int>(rect.bottom)};
    PictureRect out = in;
    if (mirrored && flipped)
        out = RotateRect(width, height, in);
    else if (mirrored)
        out = MirrorRect(width, height, in);
    else if (flipped)
        out = FlipRect(width, height, in);
    return RECT{out.left, out.top, out.right, out.bottom};
}
