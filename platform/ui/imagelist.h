#pragma once
// An image list: equal-sized images cut from bitmap strips, drawn by index.
#include <array>
#include <vector>

#include "platform/ui/gdi.h"

class ZUI_API CImageList {
public:
    CImageList() = default;
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    // The list behind a handle GetSafeHandle gave; null stays null.
    static CImageList* FromHandle(HIMAGELIST handle) { return reinterpret_cast<CImageList*>(handle); }
    HIMAGELIST GetSafeHandle() const {
        return created_ ? reinterpret_cast<HIMAGELIST>(const_cast<CImageList*>(this)) : nullptr;
    }
    // Adds every image of the strip (its width a multiple of cx); pixels of the mask colour become
    // transparent. Answers the index of the first, -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask = CLR_NONE);
    int Add(HBITMAP bitmap, COLORREF mask = CLR_NONE);
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    BOOL GetIconSize(int* cx, int* cy) const;
    // Overlay 1 to 15 stands for the image; a Draw style with INDEXTOOVERLAYMASK(overlay) draws it
    // over the image.
    BOOL SetOverlayImage(int image, int overlay);
    BOOL Draw(CDC* dc, int index, POINT point, UINT style);
    BOOL Remove(int index);

private:
    bool created_ = false;
    int cx_ = 0, cy_ = 0;
    std::vector<HBITMAP> images_;
    std::array<int, 16> overlays_ = MakeNoOverlays();
    static std::array<int, 16> MakeNoOverlays() {
        std::array<int, 16> none;
        none.fill(-1);
        return none;
    }  // image of each overlay, -1 when none; 0 is unused
};
