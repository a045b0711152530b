/*
 * Loads skin pictures by file name and keeps each bitmap in one of two caches, scaled or at file
 * size. The manager owns the cached handles, so callers borrow them and must not delete them. A
 * change of folder or the manager's destruction deletes them all.
 */
#include "app/skin/NVRSkin.h"

#include "app/skin/NVRPath.h"
#include "app/skin/SkinPicture.h"
#include "app/skin/SkinText.h"

namespace zelk {

// The source stays the caller's; the returned bitmap is a new one that the caller must delete.
HBITMAP ScaleBitmap(HBITMAP source, double scaleX, double scaleY) {
    BITMAP info{};
    if (!source || GetObjectW(source, sizeof(info), &info) == 0) {
        return nullptr;
    }
    const int width = ScaleLength(info.bmWidth, scaleX);
    const int height = ScaleLength(info.bmHeight, scaleY);
    HBITMAP target = CreateCompatibleBitmap(nullptr, width, height);
    if (!target) {
        return nullptr;
    }
    CDC to;
    CDC from;
    if (!to.CreateCompatibleDC(nullptr) || !from.CreateCompatibleDC(nullptr)) {
        DeleteObject(target);
        return nullptr;
    }
    HGDIOBJ oldTo = to.SelectObject(target);
    HGDIOBJ oldFrom = from.SelectObject(source);
    const int mode = to.SetStretchBltMode(HALFTONE);
    to.StretchBlt(0, 0, width, height, &from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    to.SetStretchBltMode(mode);
    // Both bitmaps are deselected before the DCs go, so that the target is free for the caller to
    // select or delete.
    to.SelectObject(oldTo);
    from.SelectObject(oldFrom);
    return target;
}

picture_manager::~picture_manager() {
    Clear();
}

void picture_manager::Clear() {
    // Handles given out by GetBitmap and GetOriginalBitmap are dead after this.
    for (auto* cache : {&scaled_, &original_}) {
        while (!cache->empty()) {
            DeleteObject(cache->begin()->second);
            cache->erase(cache->begin());
        }
    }
}

void picture_manager::SetSkinPath(const std::wstring& folder) {
    const std::wstring absolute = GetNVRPath()->MakeAbsolute(folder);
    // Compared in absolute form, so naming the same folder once relative and once absolute keeps
    // the caches.
    if (absolute != folder_) {
        folder_ = absolute;
        Clear();
    }
}

// Failures are not cached, so a missing file is tried again on the next call. A scaled bitmap
// keeps the factors in force when it was loaded.
HBITMAP picture_manager::Load(const std::wstring& name, bool scaled) {
    auto& cache = scaled ? scaled_ : original_;
    if (const auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    // No skin folder yet, or a name that would leave it: nothing is read.
    if (folder_.empty() || !IsPlainFileName(name)) {
        return nullptr;
    }
    CSkinPicture picture;
    if (!picture.LoadFile(folder_ + L"/" + name)) {
        return nullptr;
    }
    // The scaled branch only lends the loaded bitmap, which the local picture deletes on return;
    // the other branch detaches it, so that it outlives the picture.
    HBITMAP bitmap =
        scaled ? ScaleBitmap(picture.GetHandle(), GetResolution()->GetScaleX(), GetResolution()->GetScaleY())
               : picture.DetachBitmap();
    if (!bitmap) {
        return nullptr;
    }
    return cache.emplace(name, bitmap).first->second;
}

HBITMAP picture_manager::GetBitmap(const std::wstring& name) {
    return Load(name, true);
}

HBITMAP picture_manager::GetOriginalBitmap(const std::wstring& name) {
    return Load(name, false);
}

INVRSkin* GetNVRSkin() {
    static picture_manager manager;
    return &manager;
}

}  // namespace zelk
