/*
 * Hands out one shared font per role, made on first request at the screen's vertical scale.
 * font_manager looks in its map and on a miss asks the role's static parameter object, which makes
 * the CFont and owns it. The map only borrows the pointers, so fonts are deleted through the role
 * objects.
 */
#include "app/skin/NVRFont.h"

#include <cwchar>

#include "app/skin/NVRPath.h"

namespace zelk {

// The low ten bits hold the primary language, so regional variants share a face: 0x0411 & 0x3FF is
// 0x11.
const wchar_t* LanguageFaceName(uint32_t langID) {
    switch (langID & 0x3FF) {
        case 0x11:
        case 0x12:
            return L"Arial Unicode MS";
        case 0x04:
            return nullptr;
        default:
            return L"Calibri";
    }
}

bool CreatePointFontIndirect(CFont& font, LOGFONTW logFont) {
    // Truncated as the dialog framework divides: 9.5 points become 12 pixels, not 13.
    logFont.lfHeight = -(96 * logFont.lfHeight / 720);
    return font.CreateFontIndirect(&logFont) != FALSE;
}

// The face counts only while no font is held; another face takes effect after DeleteFont.
CFont* Font_Param_Data::GetFont(const std::wstring& face) {
    if (!font_) {
        font_ = CreateFont(face);
    }
    return font_;
}

void Font_Param_Data::DeleteFont() {
    delete font_;  // CFont deletes its GDI object
    font_ = nullptr;
}

CFont* Font_Param_Data::CreateFont(const std::wstring& face) {
    auto* font = new CFont;
    LOGFONTW log{};
    // Truncated to whole tenths before the pixel conversion: size 105 at factor 1.5 gives 157,
    // then a height of -20.
    log.lfHeight = LONG(GetPointSize() * GetResolution()->GetScaleY());
    log.lfWeight = GetWeight();
    log.lfCharSet = BYTE(GetCharSet());
    const std::wstring name = face.empty() ? GetDefaultFaceName() : face;
    // The record starts zeroed, so copying at most LF_FACESIZE - 1 characters leaves the
    // terminator in place.
    wcsncpy(log.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    if (!CreatePointFontIndirect(*font, log)) {
        delete font;
        return nullptr;
    }
    return font;
}

Font_Param* GetFontParam(FontRole role) {
#define ZELK_FONT_ROLE_CASE(name, id, size, weight) \
    if (role == id) {                               \
        static Font_##name param;                   \
        return &param;                              \
    }
    // An id without a class, such as 9, falls through to the call with 4, which has one and ends
    // the recursion.
    ZELK_FONT_ROLES(ZELK_FONT_ROLE_CASE)
#undef ZELK_FONT_ROLE_CASE
    return GetFontParam(4);
}

CFont* font_manager::GetFont(FontRole role) {
    if (role == kDeleteAllFonts) {
        DeleteAllFonts();
        return nullptr;
    }
    // A font that could not be made leaves no entry, so the next request tries again.
    if (cache_.find(role) == cache_.end()) {
        CreateRoleFont(role);
    }
    const auto it = cache_.find(role);
    return it == cache_.end() ? nullptr : it->second;
}

void font_manager::SetFaceName(const wchar_t* face) {
    face_ = face ? face : L"";
}

void font_manager::CreateRoleFont(FontRole role) {
    if (CFont* font = GetFontParam(role)->GetFont(face_)) {
        cache_.emplace(role, font);
    }
}

// Pointers handed out earlier are dead after this. Two roles may share the Normal_Text object; its
// second DeleteFont then meets a null pointer.
void font_manager::DeleteAllFonts() {
    while (!cache_.empty()) {
        GetFontParam(cache_.begin()->first)->DeleteFont();
        cache_.erase(cache_.begin());
    }
}

INVRFont* GetNVRFont() {
    static font_manager manager;
    return &manager;
}

}  // namespace zelk
