// Apart from the other skin lookups: only this one needs the application core's language id.
#include <cwchar>

#include "app/core/LangID.h"
#include "app/text/SkinLookup.h"

HFONT CreateLangPointFont(int32_t pointTenths) {
    LOGFONTW log{};
    log.lfHeight = pointTenths;
    log.lfWeight = 100;  // FW_THIN
    log.lfCharSet = DEFAULT_CHARSET;
    const wchar_t* face = zelk::LanguageFaceName(uint32_t(GetLangID()));
    wcsncpy(log.lfFaceName, face ? face : L"Times New Roman", LF_FACESIZE - 1);
    CFont font;
    if (!zelk::CreatePointFontIndirect(font, log)) {
        return nullptr;
    }
    return static_cast<HFONT>(font.Detach());
}
