/*
 * Starts the skin services in an order that later steps rely on, and stops them in reverse. The
 * language path comes first because both ids are tried against it; the fallback is settled before
 * the current id, which may end up as that fallback; the font face then follows the corrected
 * current id.
 */
#include "app/core/SkinStartup.h"

#include "app/skin/NVRControl.h"
#include "app/skin/NVRFont.h"
#include "app/skin/NVRLanguage.h"
#include "app/skin/NVRSkin.h"

namespace {

// The first of the id and its primary language that loads; `otherwise` when neither does.
template <class Load>
int FirstLoaded(int langID, int otherwise, Load load) {
    if (load(langID)) {
        return langID;
    }
    // The mask keeps the low ten bits, the primary language: 1033 (0x409) gives 9.
    if (load(langID & 0x3FF)) {
        return langID & 0x3FF;
    }
    return otherwise;
}

}  // namespace

void InitSkinAndLanguage(const std::wstring& programFolder, int& currentLangID, int& fallbackLangID) {
    zelk::INVRLanguage* language = zelk::GetNVRLanguage();
    language->SetLanguagePath(programFolder + L"/../Lang/Optivra-11", L"Language.xml");
    fallbackLangID =
        FirstLoaded(fallbackLangID, 0, [language](int id) { return language->SetFallbackLanguage(id); });
    currentLangID =
        FirstLoaded(currentLangID, fallbackLangID, [language](int id) { return language->SetLanguage(id); });
    // A null face name leaves the font service's face as it was.
    if (const wchar_t* face = zelk::LanguageFaceName(uint32_t(currentLangID))) {
        zelk::GetNVRFont()->SetFaceName(face);
    }
    zelk::GetNVRSkin()->SetSkinPath(programFolder + L"/Optivra-11Skin");
    zelk::GetNVRControl()->LoadResourceFile(programFolder + L"/Optivra-11Cfg/Optivra-11Cfg.xml");
}

void UninitSkinAndLanguage() {
    zelk::GetNVRControl()->LoadResourceFile(std::wstring());
    zelk::GetNVRSkin()->SetSkinPath(std::wstring());
    zelk::GetNVRFont()->GetFont(zelk::kDeleteAllFonts);
    zelk::GetNVRLanguage()->SetLanguagePath(std::wstring(), std::wstring());
}
