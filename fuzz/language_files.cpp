// The language files: the first byte picks the reader, the rest is the file.
//   0: the language list of the configuration folder
//   1: the skin's language list
//   2: a language text file (UTF-16 or UTF-8 text of "key == text" lines)
//   3: "LangID.ini"
#include <map>

#include "app/config/LangConfigMan.h"
#include "app/skin/LangIDFile.h"
#include "app/skin/LanguageManager.h"
#include "base/TextConv.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The first byte, modulo 4, selects one of four readers, and the bytes after it are saved to a
// scratch file because the readers take a path. Seed puts the same selector in front of a text, so
// a seed lands in the reader it was written for. What the readers return is not checked.
FuzzBytes Seed(uint8_t reader, const std::string& text) {
    FuzzBytes seed = {reader};
    seed.insert(seed.end(), text.begin(), text.end());
    return seed;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    const std::string list =
        "<lan><language id=\"2052\" name=\"chs.lng\"/><language id=\"1033\" name=\"en.lng\"/></lan>";
    FuzzBytes utf16 = {2, 0xFF, 0xFE};
    for (char c : std::string("OK == Confirm\r\nCANCEL == Cancel\r\n")) {
        utf16.push_back(uint8_t(c));
        utf16.push_back(0);
    }
    const std::string path = FuzzScratch() + "/LangID.ini";
    // The program's own writer makes this file, so the seed has the layout it really saves.
    SaveLangIDA(path.c_str(), 2052);
    const FuzzBytes saved = FuzzReadFile(path);
    FuzzBytes langId = {3};
    langId.insert(langId.end(), saved.begin(), saved.end());
    // The hex escape ends at BF only because O is no hex digit; a text starting with A to F would
    // be drawn into it.
    return {Seed(0, list), Seed(1, list), utf16, Seed(2, "\xEF\xBB\xBFOK == Confirm\n"), langId};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no selector, and size - 1 would wrap round.
    if (size == 0) {
        return 0;
    }
    const std::string path = FuzzScratch() + "/language";
    FuzzWriteFile(path, data + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            if (ResConfigMan::ILangConfigMan* list =
                    ResConfigMan::CreateLangConfigMan(Utf8ToWide(path).c_str())) {
                // An id of 0 ends the walk. The limit of 64 covers lists whose ids lead back to
                // each other, such as 5, 7, 5, which would never reach 0.
                for (int id = list->GetFirstLanguageId(), n = 0; id != 0 && n < 64; ++n) {
                    list->GetLanguageFile(id);
                    id = list->GetNextLanguageId(id);
                }
                // Reached only for a list that was created, which has to be given back through its
                // matching call.
                ResConfigMan::DestroyLangConfigMan(list);
            }
            break;
        case 1: {
            zelk::language_config list(Utf8ToWide(path));
            list.GetLanguageFile(2052);
            break;
        }
        case 2: {
            std::map<std::wstring, std::wstring> table;
            zelk::ReadLanguageFile(path, table);
            break;
        }
        default: {
            uint32_t id = 0;
            LoadLangIDA(path.c_str(), &id);
            break;
        }
    }
    return 0;
}
