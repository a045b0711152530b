#pragma once
// The skin picture service: each picture file of the skin folder loaded once and shared.
#include <map>
#include <string>

#include "platform/ui/gdi.h"

namespace zelk {

class INVRSkin {
public:
    // Another folder empties both caches; the folder is made absolute below the program folder.
    virtual void SetSkinPath(const std::wstring& folder) = 0;
    // Scaled by the screen factors; owned by the service; null when the file does not load.
    virtual HBITMAP GetBitmap(const std::wstring& name) = 0;
    // At the file's own size.
    virtual HBITMAP GetOriginalBitmap(const std::wstring& name) = 0;

protected:
    ~INVRSkin() = default;
};

class picture_manager : public INVRSkin {
public:
    void SetSkinPath(const std::wstring& folder) override;
    HBITMAP GetBitmap(const std::wstring& name) override;
    HBITMAP GetOriginalBitmap(const std::wstring& name) override;
    virtual ~picture_manager();

private:
    void Clear();
    HBITMAP Load(const std::wstring& name, bool scaled);

    std::wstring folder_;
    std::map<std::wstring, HBITMAP> scaled_;
    std::map<std::wstring, HBITMAP> original_;
};

INVRSkin* GetNVRSkin();

// A copy of the bitmap stretched (halftone) by the factors; null on failure.
HBITMAP ScaleBitmap(HBITMAP source, double scaleX, double scaleY);

}  // namespace zelk
