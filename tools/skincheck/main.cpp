// skincheck: the skin files of a program folder as the program reads them, and test pictures.
//   skincheck lang --program-folder D --lang ID [--key K]...
//   skincheck layout --program-folder D
//   skincheck save --width W --height H (--color RRGGBB | --quadrants) --format bmp|jpeg --out F
//   skincheck dialog --program-folder D --template ID --out F.png [--hit X,Y]... (DialogCommand.cpp)
//   skincheck pictures --program-folder D
//       every picture button of the layout shows a symbol (at least 24 colours in its strip, 12 in
//       each state), its states differ, every function has a button, and the picture resources
//       304, 306 and 307 hold distinct images
// Exit 0 when all is well, 1 on a miss or a failed save, 2 on a usage error.
#include <QApplication>
#include <QImage>
#include <QSet>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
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
#include "tools/skingen/ButtonPictures.h"
#include "tools/skingen/SkinLayout.h"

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

// A symbol drawn with anti-aliasing leaves many shades: at least this many in a picture's states
// together, and in each state more than its face and frame alone leave.
constexpr int kSymbolColours = 24;
constexpr int kCellColours = 12;
// The faces of buttons that carry a caption (from the layout or set by their dialog) instead of a
// symbol.
const QSet<QString> kCaptionFaces = {"main_button.png", "dialog_button.png", "right_button.png"};

int Colours(const QImage& cell) {
    QSet<QRgb> colours;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            colours.insert(cell.pixel(x, y) & 0xFFFFFF);
        }
    }
    return int(colours.size());
}

// The cells of a strip of `width` x `height` cells, row by row; empty when the strip is not cut so.
std::vector<QImage> Cells(const QImage& strip, int width, int height) {
    std::vector<QImage> cells;
    if (strip.isNull() || width <= 0 || height <= 0 || strip.width() % width != 0 ||
        strip.height() % height != 0) {
        return cells;
    }
    for (int y = 0; y < strip.height(); y += height) {
        for (int x = 0; x < strip.width(); x += width) {
            cells.push_back(strip.copy(x, y, width, height));
        }
    }
    return cells;
}

// Counts the faults of one strip: fewer than `colours` colours in all, a cell with fewer than
// `cellColours`, two cells alike.
int StripFaults(const QString& name, const QImage& strip, const std::vector<QImage>& cells, int colours,
                int cellColours) {
    int faults = 0;
    if (Colours(strip) < colours) {
        std::fprintf(stderr, "%s: %d colours, no symbol\n", qPrintable(name), Colours(strip));
        ++faults;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        if (Colours(cells[i]) < cellColours) {
            std::fprintf(stderr, "%s: cell %zu has %d colours, no symbol\n", qPrintable(name), i,
                         Colours(cells[i]));
            ++faults;
        }
        for (size_t j = 0; j < i; ++j) {
            if (cells[i] == cells[j]) {
                std::fprintf(stderr, "%s: cells %zu and %zu are alike\n", qPrintable(name), j, i);
                ++faults;
            }
        }
    }
    return faults;
}

int Pictures(const Options& options) {
    const QString folder = QString::fromStdString(options.Get("program-folder"));
    if (folder.isEmpty()) {
        return 2;
    }
    std::vector<LayoutControl> controls;
    QString error;
    if (!ReadLayoutControls(folder + "/Optivra-11Cfg/Optivra-11Cfg.xml", &controls, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    int faults = 0;
    QSet<QString> shown;
    size_t cellCount = 0;
    for (const LayoutControl& control : controls) {
        // A button with a caption shows it on a plain face; the others need a symbol.
        if (control.element != "button" || control.pic.isEmpty() || !control.text.isEmpty() ||
            kCaptionFaces.contains(control.pic) || shown.contains(control.pic)) {
            continue;
        }
        shown.insert(control.pic);
        const QImage strip(folder + "/Optivra-11Skin/" + control.pic);
        const std::vector<QImage> cells = Cells(strip, control.width, control.height);
        if (cells.empty()) {
            std::fprintf(stderr, "%s: missing, or not cut in cells of %d x %d (%u/%u)\n",
                         qPrintable(control.pic), control.width, control.height, control.dialog, control.id);
            ++faults;
        }
        cellCount += cells.size();
        faults += StripFaults(control.pic, strip, cells, kSymbolColours, kCellColours);
    }
    size_t functions = 0;
    for (const char* function : kRequiredFunctions) {
        bool found = false;
        for (const ButtonPicture& picture : kButtonPictures) {
            for (int r = 0; r < picture.rowCount; ++r) {
                found = found || (shown.contains(picture.name) &&
                                  std::strcmp(picture.rows[r].function, function) == 0);
            }
        }
        functions += found ? 1 : 0;
        if (!found) {
            std::fprintf(stderr, "no picture button for %s\n", function);
            ++faults;
        }
    }
    // Every tree image differs from the others; the overlay buttons carry symbols as the others do.
    const struct {
        const char* file;
        int width, height, count, cellColours;
    } resources[] = {{"picture_304.bmp", 16, 16, 30, 2},
                     {"picture_306.bmp", 18, 18, 9, kCellColours},
                     {"picture_307.bmp", 20, 20, 7, kCellColours}};
    for (const auto& resource : resources) {
        const QImage strip(folder + "/resources/" + resource.file);
        const std::vector<QImage> cells = Cells(strip, resource.width, resource.height);
        if (int(cells.size()) != resource.count) {
            std::fprintf(stderr, "%s: %zu images, want %d\n", resource.file, cells.size(), resource.count);
            ++faults;
        }
        faults += StripFaults(resource.file, strip, cells, kSymbolColours, resource.cellColours);
    }
    std::printf("pictures=%d cells=%zu functions=%zu/%zu faults=%d\n", int(shown.size()), cellCount,
                functions, std::size(kRequiredFunctions), faults);
    return faults == 0 ? 0 : 1;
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
        std::fprintf(stderr, "usage: skincheck lang|layout|save|dialog|pictures ...\n");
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
    } else if (options.command == "pictures") {
        result = Pictures(options);
    }
    if (result == 2) {
        std::fprintf(stderr, "usage: skincheck lang|layout|save|dialog|pictures ...\n");
    }
    return result;
}
