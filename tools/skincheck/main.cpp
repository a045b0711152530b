// skincheck: the skin files of a program folder as the program reads them, and test pictures.
//   skincheck lang --program-folder D --lang ID [--key K]...
//   skincheck layout --program-folder D
//   skincheck save --width W --height H (--color RRGGBB | --quadrants) --format bmp|jpeg --out F
//   skincheck dialog --program-folder D --template ID --out F.png [--hit X,Y]... (DialogCommand.cpp)
// Exit 0 when all is well, 1 on a miss or a failed save, 2 on a usage error.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "app/core/SkinStartup.h"
#include "app/skin/NVRControl.h"
#include "app/skin/NVRFont.h"
#include "app/skin/NVRLanguage.h"
#include "app/skin/NVRSkin.h"
#include "app/skin/SkinPicture.h"
#include "app/text/LangKeys.h"
#include "base/TextConv.h"
#include "tools/skincheck/DialogCommand.h"

namespace {

struct Options {
    std::string command;
    std::multimap<std::string, std::string> values;
    bool quadrants = false;

    std::string Get(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

bool Parse(int argc, char** argv, Options* options) {
    if (argc < 2) {
        return false;
    }
    options->command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--quadrants") {
            options->quadrants = true;
        } else if (name.rfind("--", 0) == 0 && i + 1 < argc) {
            options->values.emplace(name.substr(2), argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

std::wstring Folder(const Options& options) {
    return Utf8ToWide(options.Get("program-folder"));
}

std::string FaceName() {
    LOGFONTW log{};
    if (CFont* font = zelk::GetNVRFont()->GetFont(4)) {
        font->GetLogFont(&log);
    }
    return WideToUtf8(log.lfFaceName);
}

int Lang(const Options& options) {
    const std::string id = options.Get("lang");
    if (options.Get("program-folder").empty() || id.empty()) {
        return 2;
    }
    int current = std::atoi(id.c_str());
    int fallback = 1033;
    InitSkinAndLanguage(Folder(options), current, fallback);
    std::printf("fallback=%d current=%d face=%s\n", fallback, current, FaceName().c_str());
    zelk::INVRLanguage* language = zelk::GetNVRLanguage();
    const auto keys = options.values.equal_range("key");
    if (keys.first != keys.second) {
        for (auto it = keys.first; it != keys.second; ++it) {
            std::printf("%s=%s\n", it->second.c_str(),
                        WideToUtf8(language->GetText(Utf8ToWide(it->second))).c_str());
        }
    } else {
        size_t resolved = 0;
        for (const std::wstring* key : kLangKeys) {
            resolved += language->GetText(*key).empty() ? 0 : 1;
        }
        std::printf("keys=%zu resolved=%zu empty=%zu\n", kLangKeyCount, resolved, kLangKeyCount - resolved);
    }
    UninitSkinAndLanguage();
    return 0;
}

int Layout(const Options& options) {
    if (options.Get("program-folder").empty()) {
        return 2;
    }
    int current = 1033;
    int fallback = 1033;
    InitSkinAndLanguage(Folder(options), current, fallback);
    auto* manager = dynamic_cast<zelk::control_manager*>(zelk::GetNVRControl());
    auto* table = manager ? dynamic_cast<zelk::control_resource*>(manager->GetResource()) : nullptr;
    size_t modules = 0, controls = 0, pictures = 0, loaded = 0, keys = 0, resolved = 0;
    if (table) {
        for (const auto& [dialog, entries] : table->Modules()) {
            ++modules;
            for (const auto& [control, record] : entries) {
                ++controls;
                std::vector<std::wstring> names;
                std::vector<std::wstring> textKeys;
                if (auto* picture = dynamic_cast<zelk::picture_attribute*>(record.get())) {
                    names.push_back(picture->pic);
                }
                if (auto* slider = dynamic_cast<zelk::control2pic_attribute*>(record.get())) {
                    names.push_back(slider->pin);
                }
                if (auto* placed = dynamic_cast<zelk::control_attribute*>(record.get())) {
                    textKeys = {placed->text, placed->tips};
                }
                for (const std::wstring& name : names) {
                    if (name.empty()) {
                        continue;
                    }
                    ++pictures;
                    const bool ok = zelk::GetNVRSkin()->GetBitmap(name) != nullptr;
                    loaded += ok ? 1 : 0;
                    if (!ok) {
                        std::fprintf(stderr, "missing picture %s (%u/%u)\n", WideToUtf8(name).c_str(), dialog,
                                     control);
                    }
                }
                for (const std::wstring& key : textKeys) {
                    if (key.empty()) {
                        continue;
                    }
                    ++keys;
                    const bool ok = !zelk::GetNVRLanguage()->GetText(key).empty();
                    resolved += ok ? 1 : 0;
                    if (!ok) {
                        std::fprintf(stderr, "unresolved key %s (%u/%u)\n", WideToUtf8(key).c_str(), dialog,
                                     control);
                    }
                }
            }
        }
    }
    std::printf("modules=%zu controls=%zu pictures=%zu loaded=%zu keys=%zu resolved=%zu\n", modules, controls,
                pictures, loaded, keys, resolved);
    UninitSkinAndLanguage();
    return table && modules > 0 && loaded == pictures && resolved == keys ? 0 : 1;
}

// A bitmap of the size: one colour, or the quadrants red, green (top) and blue, white (bottom).
HBITMAP Filled(int width, int height, const Options& options) {
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    if (!bitmap) {
        return nullptr;
    }
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(bitmap);
    if (options.quadrants) {
        const int w = width / 2;
        const int h = height / 2;
        dc.FillSolidRect(0, 0, w, h, RGB(255, 0, 0));
        dc.FillSolidRect(w, 0, width - w, h, RGB(0, 255, 0));
        dc.FillSolidRect(0, h, w, height - h, RGB(0, 0, 255));
        dc.FillSolidRect(w, h, width - w, height - h, RGB(255, 255, 255));
    } else {
        const unsigned long rgb = std::strtoul(options.Get("color").c_str(), nullptr, 16);
        dc.FillSolidRect(0, 0, width, height, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
    dc.SelectObject(old);
    return bitmap;
}

int Save(const Options& options) {
    const int width = std::atoi(options.Get("width").c_str());
    const int height = std::atoi(options.Get("height").c_str());
    const std::string format = options.Get("format");
    const std::string out = options.Get("out");
    if ((!options.quadrants && options.Get("color").empty()) || (format != "bmp" && format != "jpeg") ||
        out.empty()) {
        return 2;
    }
    CSkinPicture picture;
    picture.AttachBitmap(Filled(width, height, options));
    return picture.SaveFile(Utf8ToWide(out), format == "bmp" ? 0 : 1) == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc >= 2 && std::string(argv[1]) == "dialog") {
        return RunDialogCommand(argc, argv);
    }
    Options options;
    if (!Parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: skincheck lang|layout|save|dialog ...\n");
        return 2;
    }
    QApplication app(argc, argv);
    int result = 2;
    if (options.command == "lang") {
        result = Lang(options);
    } else if (options.command == "layout") {
        result = Layout(options);
    } else if (options.command == "save") {
        result = Save(options);
    }
    if (result == 2) {
        std::fprintf(stderr, "usage: skincheck lang|layout|save|dialog ...\n");
    }
    return result;
}
