/*
 * Declares the mapper that corrects directions and rectangles for mirrored, flipped or zoomed
 * pictures, built on managers passed in by its creator.
 */
#pragma once
#include "app/config/RegisterMan.h"
#include "app/model/live/IVideoPTZKitMan.h"

class ICameraKernelMan;
class IVideoCameraMan;
class IVideoSessionMan;
class IBCHSMan;

class CVideoPTZKitMan : public IVideoPTZKitMan, public ISingletonBase {
public:
    CVideoPTZKitMan(ICameraKernelMan* cameraKernelMan, IVideoCameraMan* videoCameraMan,
                    IVideoSessionMan* videoSessionMan, IBCHSMan* bchsMan)
        : m_cameraKernelMan(cameraKernelMan),
          m_videoCameraMan(videoCameraMan),
          m_videoSessionMan(videoSessionMan),
          m_bchsMan(bchsMan) {}

    int MapDirection(uint32_t camera, int direction) override;
    int MapImageDirection(uint32_t camera, int direction) override;
    RECT MapWindowRect(uint32_t camera, int width, int height, RECT rect) override;

private:
    /* The four managers are borrowed: they are stored as passed, not tested for null or deleted
       here, and must outlive this object. */
    ICameraKernelMan* m_cameraKernelMan;
    IVideoCameraMan* m_videoCameraMan;
    IVideoSessionMan* m_videoSessionMan;
    IBCHSMan* m_bchsMan;
};
