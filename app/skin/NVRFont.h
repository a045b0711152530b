#pragma once
// The font service: one shared font per role, in the face chosen for the interface language.
#include <cstdint>
#include <map>
#include <string>

#include "platform/ui/gdi.h"

namespace zelk {

using FontRole = uint32_t;
// Passed to INVRFont::GetFont: deletes every role font.
constexpr FontRole kDeleteAllFonts = 0xFFFF;

class INVRFont {
public:
    // The role's font (owned by the service), or null when it cannot be made.
    virtual CFont* GetFont(FontRole role) = 0;
    // The face of fonts made from now on; null means empty (each role's default face).
    virtual void SetFaceName(const wchar_t* face) = 0;

protected:
    ~INVRFont() = default;
};

INVRFont* GetNVRFont();

// The face every font of the language uses: "Arial Unicode MS" for Japanese and Korean, null for
// Chinese (the role default stays), "Calibri" for every other language.
const wchar_t* LanguageFaceName(uint32_t langID);

// Makes a screen font from a LOGFONT whose height is in tenths of a point: the character height
// is 96 dpi x tenths / 720, truncated.
bool CreatePointFontIndirect(CFont& font, LOGFONTW logFont);

class Font_Param {
public:
    virtual CFont* GetFont(const std::wstring& face) = 0;
    virtual FontRole GetRole() = 0;
    virtual void DeleteFont() = 0;
    virtual int GetPointSize() = 0;
    virtual int GetWeight() = 0;
    virtual std::wstring GetDefaultFaceName() = 0;
    virtual int GetCharSet() = 0;

protected:
    ~Font_Param() = default;
};

class Font_Param_Data : public Font_Param {
public:
    CFont* GetFont(const std::wstring& face) override;
    void DeleteFont() override;
    std::wstring GetDefaultFaceName() override { return L"Times New Roman"; }
    int GetCharSet() override { return DEFAULT_CHARSET; }

protected:
    ~Font_Param_Data() = default;
    CFont* CreateFont(const std::wstring& face);
    CFont* font_ = nullptr;
};

// Role classes: id, size in tenths of a point, LOGFONT weight.
#define ZELK_FONT_ROLES(X)          \
    X(Dialog_Title, 0, 140, 700)    \
    X(System_Button, 1, 105, 700)   \
    X(Normal_Button, 2, 105, 700)   \
    X(Sheet_Button, 3, 105, 700)    \
    X(Normal_Text, 4, 105, 0)       \
    X(Ball_Title, 5, 140, 700)      \
    X(Ball_Text, 6, 105, 0)         \
    X(Radio, 7, 105, 0)             \
    X(Checkbox, 8, 105, 0)          \
    X(Combobox, 10, 105, 0)         \
    X(Control, 11, 105, 0)          \
    X(Clock_Date, 12, 100, 0)       \
    X(Clock_Time, 13, 180, 700)     \
    X(Video_Text, 14, 120, 700)     \
    X(Setting_Button, 15, 110, 700) \
    X(Tips, 16, 105, 0)             \
    X(Edit, 17, 105, 0)             \
    X(System, 19, 105, 400)         \
    X(Small_Text, 20, 95, 0)

#define ZELK_FONT_ROLE_CLASS(name, id, size, weight) \
    class Font_##name : public Font_Param_Data {     \
    public:                                          \
        FontRole GetRole() override { return id; }   \
        int GetPointSize() override { return size; } \
        int GetWeight() override { return weight; }  \
        virtual ~Font_##name() { DeleteFont(); }     \
    };
ZELK_FONT_ROLES(ZELK_FONT_ROLE_CLASS)
#undef ZELK_FONT_ROLE_CLASS

// The role object of the id; the Normal_Text one for an id without a class.
Font_Param* GetFontParam(FontRole role);

class font_manager : public INVRFont {
public:
    CFont* GetFont(FontRole role) override;
    void SetFaceName(const wchar_t* face) override;
    virtual ~font_manager() = default;

private:
    void CreateRoleFont(FontRole role);
    void DeleteAllFonts();

    std::map<FontRole, CFont*> cache_;
    std::wstring face_;
};

}  // namespace zelk
