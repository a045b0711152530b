/*
 * Turns a dialog and control id pair into what the skin layout gives that control: text keys go on
 * through the language lookup, picture names through the skin's bitmap store. Pictures loaded by
 * resource id bypass the layout.
 */
#include "app/text/SkinLookup.h"

#include "app/skin/NVRControl.h"
#include "app/skin/NVRSkin.h"
#include "app/skin/SkinPicture.h"
#include "app/text/LangText.h"

namespace {

HBITMAP SkinBitmap(const std::wstring& name) {
    return name.empty() ? nullptr : zelk::GetNVRSkin()->GetBitmap(name);
}

}  // namespace

std::wstring GetControlText(uint32_t dialogID, uint32_t controlID) {
    return GetLangText(zelk::GetNVRControl()->GetTextKey(dialogID, controlID));
}

std::wstring GetControlTipText(uint32_t dialogID, uint32_t controlID) {
    return GetLangText(zelk::GetNVRControl()->GetTipsKey(dialogID, controlID));
}

HBITMAP GetControlBitmap(uint32_t dialogID, uint32_t controlID) {
    return SkinBitmap(zelk::GetNVRControl()->GetPictureName(dialogID, controlID));
}

HBITMAP GetControlPinBitmap(uint32_t dialogID, uint32_t controlID) {
    return SkinBitmap(zelk::GetNVRControl()->GetSecondPictureName(dialogID, controlID));
}

RECT GetControlRect(uint32_t dialogID, uint32_t controlID) {
    return zelk::GetNVRControl()->GetRect(dialogID, controlID);
}

CFont* GetSkinFont(zelk::FontRole role) {
    return zelk::GetNVRFont()->GetFont(role);
}

HBITMAP LoadPictureResource(uint16_t id) {
    // The picture object is local, so the bitmap is detached from it before the return; otherwise
    // it would not outlive this call.
    CSkinPicture picture;
    return picture.LoadResourceData(id, L"Picture") ? picture.DetachBitmap() : nullptr;
}

SIZE GetBitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    // A null handle, or one GetObjectW cannot describe, gives 0 by 0.
    if (!bitmap || GetObjectW(bitmap, sizeof(info), &info) == 0) {
        return SIZE{0, 0};
    }
    return SIZE{info.bmWidth, info.bmHeight};
}
