// skingen --skin DIR --resources DIR --font ICONFONT --layout LAYOUT --text-font FONT --cjk-font FONT
// skingen --plovix DIR
// Draws the program's skin pictures (PNG, lower-case names) into the skin folder and its picture
// resources (24-bit BMP) into the resource folder; or the browser control's pictures (PNG named by
// resource id) that its library embeds. Shapes, and text only from the font files named here (no
// fallback to the machine's fonts), so every run on every machine draws the same pixels. The
// buttons' symbols are the outlines of an icon font (--font), each drawn at the size the
// control-layout file (--layout) gives the buttons that show it; the language names come from a
// text face (--text-font) and, for Chinese, Japanese and Korean, a CJK face (--cjk-font).
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/skin/SkinPicture.h"
#include "platform/ui/gdi.h"
#include "tools/skingen/SkinLayout.h"
#include "tools/skingen/Symbols.h"

namespace {

// A colour from a small fixed palette.
QColor Palette(int index) {
    static const QRgb colours[] = {0x1F6FB2, 0xD9472B, 0x3A9D23, 0xE3A21A,
                                   0x7B3FA0, 0x1A9A9A, 0x5A5A5A, 0xC2185B};
    return QColor::fromRgb(colours[index % 8]);
}

// Cells of a strip, each drawn by `cell` (cell index, cell rectangle).
QImage Strip(int width, int height, int cells, const QColor& background,
             const std::function<void(QPainter&, int, QRect)>& cell) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    const int cellWidth = width / cells;
    for (int i = 0; i < cells; ++i) {
        cell(painter, i, QRect(i * cellWidth, 0, cellWidth, height));
    }
    return image;
}

// Volume bar: cell 0 the track, cell 1 the filled part, each as large as the bars' 120 x 14 place (the
// bar draws its cells at their own size).
QImage VolumeBar(bool enabled) {
    return Strip(240, 14, 2, skin::kBar, [enabled](QPainter& p, int i, QRect r) {
        const QColor fill =
            enabled ? (i == 0 ? QColor(70, 70, 70) : QColor(60, 170, 230)) : QColor(90, 90, 90);
        p.fillRect(r.adjusted(1, 3, -1, -3), fill);
    });
}

// The languages of the language list: id, the language's own name, whether a CJK face draws it.
struct LanguageName {
    int id;
    const char* name;
    bool cjk;
};
constexpr LanguageName kLanguageNames[] = {
    {2052, "简体中文", true}, {4, "繁體中文", true},  {9, "English", false},
    {12, "Français", false},  {13, "עברית", false},   {17, "日本語", true},
    {18, "한국어", true},     {10, "Español", false}, {42, "Tiếng Việt", false}};

// A face from a font file, alone: a glyph it lacks stays missing rather than coming from another.
bool LoadFace(const QString& path, QFont* face) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        return false;
    }
    *face = QFont(families.first());
    face->setPixelSize(14);
    face->setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    return true;
}

// A language picture: a mark of three stripes in colours that follow the language id, then the
// language's own name, so that a reader of that language finds it.
QImage Language(const LanguageName& language, const QFont& face) {
    QImage image(160, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int stripe = 0; stripe < 3; ++stripe) {
        p.fillRect(QRect(3, 2 + stripe * 5, 24, 5), Palette(language.id + stripe * 3));
    }
    p.setPen(QColor(40, 40, 40));
    p.drawRect(2, 1, 25, 16);
    p.setFont(face);
    p.drawText(QRect(34, 0, image.width() - 36, image.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(language.name));
    return image;
}

// The main window's background at its design size: a dark band along the top over a dark body, with
// a 1-pixel frame.
QImage MainBack(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(44, 48, 58));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width(), 36), QColor(28, 31, 38));
    p.setPen(QColor(70, 76, 90));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return image;
}

// The face of a button that carries its caption: a column per visual state (normal, hovered or
// pressed, hovered and pressed, disabled), a row per toggle state (the second row the selected look).
QImage CaptionButtonStrip(int cellWidth, int cellHeight, int rows) {
    static const QColor faces[2][4] = {
        {QColor(52, 60, 76), QColor(66, 78, 100), QColor(40, 46, 58), QColor(70, 70, 70)},
        {QColor(31, 111, 178), QColor(45, 130, 200), QColor(25, 90, 150), QColor(70, 70, 70)}};
    QImage image(cellWidth * 4, cellHeight * rows, QImage::Format_RGB32);
    QPainter p(&image);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QRect cell(c * cellWidth, r * cellHeight, cellWidth, cellHeight);
            p.fillRect(cell, faces[r][c]);
            p.setPen(QColor(20, 22, 28));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
    return image;
}

// The face of a dialog's text button, whose caption the dialogs draw in dark ink: a light face per
// visual state (normal, hovered or pressed, hovered and pressed, disabled) with a frame and a lit top
// edge, so that it reads on the light body and in the bars alike.
QImage DialogButtonStrip(int cellWidth, int cellHeight) {
    static const QColor faces[4] = {QColor(208, 216, 228), QColor(226, 236, 250), QColor(174, 188, 208),
                                    QColor(214, 216, 220)};
    static const QColor frames[4] = {QColor(112, 126, 150), skin::kAccent, QColor(20, 78, 130),
                                     QColor(168, 172, 180)};
    QImage image(cellWidth * 4, cellHeight, QImage::Format_RGB32);
    QPainter p(&image);
    for (int c = 0; c < 4; ++c) {
        const QRect cell(c * cellWidth, 0, cellWidth, cellHeight);
        p.fillRect(cell, faces[c]);
        p.setPen(c == 2 ? faces[c].darker(112) : faces[c].lighter(108));
        p.drawLine(cell.left() + 1, 1, cell.right() - 1, 1);
        p.setPen(frames[c]);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    return image;
}

// The right panels at their size: a dark head behind the title and buttons, a light body behind the
// tree and a thin foot; the panel stretches only the body's rows.
QImage RightBack(QSize size) {
    const int width = size.width();
    const int height = size.height();
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(230, 233, 238));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width, 54), QColor(44, 48, 58));
    p.fillRect(QRect(0, 24, width, 2), QColor(31, 111, 178));
    p.fillRect(QRect(0, height - 4, width, 4), QColor(44, 48, 58));
    p.setPen(QColor(70, 76, 90));
    p.drawRect(0, 0, width - 1, height - 1);
    return image;
}

// A bottom bar's background: a dark body with a lighter frame, so that the live bar's frame round its
// log shows its corners and edges.
QImage BarBack() {
    QImage image(399, 65, QImage::Format_RGB32);
    image.fill(QColor(36, 40, 48));
    QPainter p(&image);
    p.setPen(QColor(70, 76, 90));
    p.drawRect(0, 0, 398, 64);
    return image;
}

// The seconds slider's groove and its thumb.
QImage SliderGroove() {
    QImage image(120, 11, QImage::Format_RGB32);
    image.fill(QColor(36, 40, 48));
    QPainter p(&image);
    p.fillRect(QRect(0, 4, 120, 3), QColor(90, 96, 110));
    return image;
}

QImage SliderThumb() {
    QImage image(8, 11, QImage::Format_RGB32);
    image.fill(QColor(159, 162, 177));
    return image;
}

// The program's icon: a camera body and lens on the product blue.
QImage AppIcon() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(31, 111, 178));
    p.drawRect(1, 1, 30, 30);
    p.setBrush(QColor(230, 233, 238));
    p.drawRect(5, 11, 16, 12);
    const QPoint lens[] = {QPoint(21, 17), QPoint(27, 12), QPoint(27, 22)};
    p.drawPolygon(lens, 3);
    return image;
}

// The control's picture buttons: three frames side by side (normal, hover, pressed), each drawn by
// `face` on the frame's colour.
QImage ControlButton(int frameWidth, int frameHeight, const std::function<void(QPainter&, QRect)>& face) {
    static const QColor frames[3] = {QColor(58, 92, 140), QColor(78, 120, 176), QColor(38, 64, 104)};
    return Strip(frameWidth * 3, frameHeight, 3, Qt::black, [&face](QPainter& p, int i, QRect r) {
        p.fillRect(r, frames[i]);
        p.setPen(QColor(24, 36, 56));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(QColor(235, 238, 242));
        p.setBrush(Qt::NoBrush);
        face(p, r);
    });
}

// A dialog's background: a caption band of `band` rows over a light body, framed in the band's colour.
QImage ControlBack(int width, int height, int band) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(skin::kPage);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width, band), QColor(40, 62, 96));
    p.setPen(QColor(40, 62, 96));
    p.drawRect(0, 0, width - 1, height - 1);
    return image;
}

// The snapshot preview's frame: bands of 37 rows on top, 46 below, 9 and 10 columns at the sides.
QImage ControlFrame() {
    QImage image(120, 140, QImage::Format_RGB32);
    image.fill(QColor(40, 62, 96));
    QPainter p(&image);
    p.fillRect(QRect(9, 37, 120 - 19, 140 - 83), Qt::black);
    p.setPen(QColor(90, 120, 160));
    p.drawRect(0, 0, 119, 139);
    return image;
}

// The zoom slider's thumb: a blue block with a light grip line, stretched over the track bar's thumb.
QImage ZoomThumb() {
    QImage image(11, 21, QImage::Format_RGB32);
    image.fill(QColor(58, 92, 140));
    QPainter p(&image);
    p.setPen(QColor(24, 36, 56));
    p.drawRect(0, 0, 10, 20);
    p.setPen(QColor(235, 238, 242));
    p.drawLine(5, 4, 5, 16);
    return image;
}

// The browser control's setting dialogs keep their caption in a band this deep.
constexpr int kControlBand = 38;

// The browser control's pictures by resource id.
bool DrawPlovix(const QString& folder) {
    const auto save = [&folder](int id, const QImage& image) {
        return image.save(folder + QString("/%1.png").arg(id), "PNG");
    };
    const auto choice = [](bool selected) {
        return ControlButton(22, 22, [selected](QPainter& p, QRect r) {
            p.drawEllipse(r.adjusted(5, 5, -6, -6));
            if (selected) {
                p.fillRect(r.adjusted(9, 9, -10, -10), QColor(235, 238, 242));
            }
        });
    };
    return save(201, ControlButton(26, 24,
                                   [](QPainter& p, QRect r) {
                                       p.drawRect(r.adjusted(6, 8, -7, -7));
                                       p.drawLine(r.left() + 6, r.top() + 6, r.left() + 12, r.top() + 6);
                                   })) &&
           save(202, ControlButton(76, 24, [](QPainter&, QRect) {})) &&
           save(203, ControlButton(18, 18,
                                   [](QPainter& p, QRect r) {
                                       p.drawLine(r.left() + 5, r.top() + 5, r.right() - 5, r.bottom() - 5);
                                       p.drawLine(r.left() + 5, r.bottom() - 5, r.right() - 5, r.top() + 5);
                                   })) &&
           save(204, choice(true)) && save(209, choice(false)) &&
           save(211, ControlButton(26, 24,
                                   [](QPainter& p, QRect r) {
                                       p.drawEllipse(r.adjusted(7, 6, -10, -9));
                                       p.drawLine(r.right() - 10, r.bottom() - 9, r.right() - 6,
                                                  r.bottom() - 5);
                                   })) &&
           save(205, ControlBack(320, 215, kControlBand)) && save(207, ControlBack(320, 290, kControlBand)) &&
           save(210, ControlBack(325, 375, kControlBand)) && save(218, ControlBack(280, 180, kControlBand)) &&
           save(206, ControlFrame()) && save(214, ZoomThumb());
}

bool SavePng(const QImage& image, const QString& folder, const QString& name) {
    return image.save(folder + "/" + name, "PNG");
}

// Picture resources are complete 24-bit BMP files, written by the program's own BMP writer.
bool SaveBmp(const QImage& image, const QString& folder, const QString& name) {
    CSkinPicture picture;
    picture.AttachBitmap(zui::CreateBitmapFromImage(image));
    return picture.SaveFile((folder + "/" + name).toStdWString(), 0) == 1;
}

// The cell size of each symbol picture: the size of the buttons the layout gives it, else the
// picture's own; false with a message when two buttons give one picture two sizes.
bool CellSizes(const QString& layout, QMap<QString, QSize>* sizes, QString* error) {
    std::vector<LayoutControl> controls;
    if (!ReadLayoutControls(layout, &controls, error)) {
        return false;
    }
    for (const ButtonPicture& picture : kButtonPictures) {
        sizes->insert(picture.name, QSize(picture.width, picture.height));
        bool placed = false;
        for (const LayoutControl& control : controls) {
            if (control.element != "button" || control.pic != picture.name || control.width <= 0 ||
                control.height <= 0) {
                continue;
            }
            const QSize size(control.width, control.height);
            if (placed && sizes->value(picture.name) != size) {
                *error = QString("%1: buttons of %2 x %3 and %4 x %5 share it")
                             .arg(picture.name)
                             .arg(size.width())
                             .arg(size.height())
                             .arg(sizes->value(picture.name).width())
                             .arg(sizes->value(picture.name).height());
                return false;
            }
            sizes->insert(picture.name, size);
            placed = true;
        }
    }
    return true;
}

// The backgrounds the layout names for its windows, each at the window's size; a popup's caption band
// reaches down to its title and close button.
struct Background {
    QString name;
    QSize size;
    int band = 0;
    std::vector<QRect> sliders;  // a slider's track is the piece of its window's background below it
};

// The control ids of a popup's title and close button.
constexpr uint32_t kTitleId = 1001;
constexpr uint32_t kCloseId = 2510;

std::vector<Background> Backgrounds(const QString& layout, QString* error) {
    std::vector<LayoutControl> controls;
    std::vector<Background> backgrounds;
    if (!ReadLayoutControls(layout, &controls, error)) {
        return backgrounds;
    }
    for (const LayoutControl& window : controls) {
        const bool drawn = std::any_of(backgrounds.begin(), backgrounds.end(),
                                       [&window](const Background& b) { return b.name == window.pic; });
        if (window.element != "dialog" || window.id != window.dialog || window.pic.isEmpty() || drawn) {
            continue;
        }
        Background background{window.pic, QSize(window.width, window.height), 0, {}};
        for (const LayoutControl& control : controls) {
            if (control.dialog == window.dialog && (control.id == kTitleId || control.id == kCloseId)) {
                background.band = std::max(background.band, control.y + control.height);
            }
            if (control.dialog == window.dialog && control.element == "slider") {
                background.sliders.emplace_back(control.x, control.y, control.width, control.height);
            }
        }
        backgrounds.push_back(background);
    }
    return backgrounds;
}

QImage WindowPicture(const Background& background) {
    if (background.name == "main_back.png") {
        return MainBack(background.size);
    }
    if (background.name == "right_back.png") {
        return RightBack(background.size);
    }
    if (background.name == "bar_back.png") {
        return BarBack();
    }
    if (background.name.startsWith("page_")) {
        // A page lies inside its dialog's frame, on the same light body.
        QImage page(background.size, QImage::Format_RGB32);
        page.fill(skin::kPage);
        return page;
    }
    return ControlBack(background.size.width(), background.size.height(), background.band);
}

// The window's picture with the groove of each of its sliders along the middle of the slider.
QImage BackgroundPicture(const Background& background) {
    QImage picture = WindowPicture(background);
    QPainter p(&picture);
    const QImage groove = SliderGroove();
    for (const QRect& slider : background.sliders) {
        p.drawImage(
            QRect(slider.left(), slider.center().y() - groove.height() / 2, slider.width(), groove.height()),
            groove);
    }
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QString skin;
    QString resources;
    QString plovix;
    QString fontPath;
    QString layout;
    QString textFontPath;
    QString cjkFontPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--skin") == 0) {
            skin = value;
        } else if (std::strcmp(argv[i], "--resources") == 0) {
            resources = value;
        } else if (std::strcmp(argv[i], "--plovix") == 0) {
            plovix = value;
        } else if (std::strcmp(argv[i], "--font") == 0) {
            fontPath = value;
        } else if (std::strcmp(argv[i], "--layout") == 0) {
            layout = value;
        } else if (std::strcmp(argv[i], "--text-font") == 0) {
            textFontPath = value;
        } else if (std::strcmp(argv[i], "--cjk-font") == 0) {
            cjkFontPath = value;
        }
    }
    if (!plovix.isEmpty()) {
        if (!QDir().mkpath(plovix) || !DrawPlovix(plovix)) {
            std::fprintf(stderr, "skingen: a picture could not be written\n");
            return 1;
        }
        return 0;
    }
    if (skin.isEmpty() || resources.isEmpty() || fontPath.isEmpty() || layout.isEmpty() ||
        textFontPath.isEmpty() || cjkFontPath.isEmpty() || !QDir().mkpath(skin) ||
        !QDir().mkpath(resources)) {
        std::fprintf(
            stderr,
            "usage: skingen --skin DIR --resources DIR --font ICONFONT --layout LAYOUT --text-font FONT "
            "--cjk-font FONT | --plovix DIR\n");
        return 2;
    }
    QFont textFace;
    QFont cjkFace;
    if (!LoadFace(textFontPath, &textFace) || !LoadFace(cjkFontPath, &cjkFace)) {
        std::fprintf(stderr, "skingen: the text faces %s and %s do not load\n", qPrintable(textFontPath),
                     qPrintable(cjkFontPath));
        return 1;
    }
    IconFont font;
    QString error;
    QMap<QString, QSize> sizes;
    if (!font.Load(fontPath, &error) || !CheckSymbols(font, &error) || !CellSizes(layout, &sizes, &error)) {
        std::fprintf(stderr, "skingen: %s\n",
                     qPrintable(error.isEmpty() ? "the icon font lacks symbols" : error));
        return 1;
    }
    const std::vector<Background> backgrounds = Backgrounds(layout, &error);
    if (backgrounds.empty()) {
        std::fprintf(stderr, "skingen: %s\n",
                     qPrintable(error.isEmpty() ? "the layout names no background" : error));
        return 1;
    }
    bool ok =
        SavePng(VolumeBar(true), skin, "volume_on.png") && SavePng(VolumeBar(false), skin, "volume_off.png");
    for (const Background& background : backgrounds) {
        ok = ok && SavePng(BackgroundPicture(background), skin, background.name);
    }
    // The main window's and panes' page buttons show their selected page in a second row; the
    // dialogs' buttons have one.
    ok = ok && SavePng(CaptionButtonStrip(60, 23, 2), skin, "main_button.png") &&
         SavePng(DialogButtonStrip(75, 22), skin, "dialog_button.png") &&
         SavePng(CaptionButtonStrip(96, 22, 1), skin, "right_button.png");
    ok = ok && SavePng(BoxStrip(font, "check_box_outline_blank", "check_box"), skin, "check_box.png") &&
         SavePng(BoxStrip(font, "radio_button_unchecked", "radio_button_checked"), skin, "radio_box.png");
    ok = ok && SavePng(SliderGroove(), skin, "bar_slider.png") &&
         SavePng(SliderThumb(), skin, "bar_thumb.png");
    for (const ButtonPicture& picture : kButtonPictures) {
        ok = ok && SavePng(ButtonStrip(font, picture, sizes.value(picture.name)), skin, picture.name);
    }
    for (const LanguageName& language : kLanguageNames) {
        ok = ok && SavePng(Language(language, language.cjk ? cjkFace : textFace), skin,
                           QString("lang_%1.png").arg(language.id));
    }
    ok = ok && SavePng(AppIcon(), resources, "icon_300.png") &&
         SaveBmp(TreeImages(font), resources, "picture_304.bmp") &&
         SaveBmp(PadButtons(font), resources, "picture_306.bmp") &&
         SaveBmp(PositionButtons(font), resources, "picture_307.bmp");
    if (!ok) {
        std::fprintf(stderr, "skingen: a picture could not be written\n");
        return 1;
    }
    return 0;
}
