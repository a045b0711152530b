#include "tools/skingen/Symbols.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <functional>
#include <QStringList>
#include <QTextLayout>
#include <vector>

namespace {

// The size the outlines are taken at before they are scaled to the cell.
constexpr int kEm = 256;

// A tree image: its symbol and colour, and a small mark in the lower right corner (none when null).
struct TreeImage {
    const char* glyph;
    QRgb colour;
    const char* mark;
    QRgb markColour;
};

// By index; which index stands for what follows the trees and lists that read them.
constexpr QRgb kBlue = 0x1F6FB2, kGreen = 0x3A9D23, kRed = 0xD6302A, kAmber = 0xE3A21A, kGrey = 0x8A94A6,
               kTeal = 0x1A9A9A, kPurple = 0x7B3FA0, kSlate = 0x4A5568;
constexpr TreeImage kTreeImages[30] = {
    {"folder_open", kGrey, nullptr, 0},                // 0 an item before its image is set
    {"cloud_queue", kSlate, nullptr, 0},               // 1 a server not yet placed
    {"dns", kBlue, "check", kGreen},                   // 2 server logged in
    {"dns", kBlue, "sync", kAmber},                    // 3 server logging in
    {"dns", kGrey, "close", kRed},                     // 4 server offline or refused
    {"folder", kAmber, nullptr, 0},                    // 5 group
    {"videocam", kBlue, nullptr, 0},                   // 6 camera idle
    {"videocam", kGreen, "play_arrow", kBlue},         // 7 camera playing in a window
    {"videocam_off", kGrey, nullptr, 0},               // 8 camera that cannot be viewed
    {"file_download", kBlue, nullptr, 0},              // 9 download transferring
    {"file_download", kGrey, nullptr, 0},              // 10 download waiting
    {"equalizer", kTeal, nullptr, 0},                  // 11 level bar (amount)
    {"show_chart", kPurple, nullptr, 0},               // 12 rate graph
    {"access_time", kSlate, nullptr, 0},               // 13 clock
    {"computer", kBlue, nullptr, 0},                   // 14 local root
    {nullptr, 0, "block", kRed},                       // 15 overlay: not supported
    {"videocam", kGrey, "close", kRed},                // 16 camera offline
    {"videocam", kBlue, "sync", kAmber},               // 17 camera connecting
    {"folder", kGrey, "close", kRed},                  // 18 group offline
    {"cloud_done", kGreen, nullptr, 0},                // 19 download finished
    {"videocam", kBlue, "lock", kSlate},               // 20 camera without rights
    {"folder_special", kTeal, nullptr, 0},             // 21 local group
    {"videocam", kRed, "priority_high", kRed},         // 22 camera motion or platform alarm
    {"dns", kBlue, "warning", kAmber},                 // 23 server disk warning
    {"dns", kRed, "link_off", kRed},                   // 24 server line-state alarm
    {"videocam", kRed, "link_off", kRed},              // 25 camera line-state alarm
    {"videocam", kPurple, "visibility", kPurple},      // 26 camera analysis alarm
    {"dns", kRed, "memory", kRed},                     // 27 server hardware alarm
    {"videocam", kBlue, "fiber_manual_record", kRed},  // 28 camera idle, recorded by the recorder
    {"videocam", kGreen, "fiber_manual_record", kRed}  // 29 camera playing, recorded by the recorder
};

// The on-video pad in image order: the direction's angle, or the centre's symbol.
struct PadImage {
    const char* glyph;
    int angle;
};
constexpr PadImage kPadImages[9] = {{"arrow_upward", -90}, {"arrow_upward", -45},  {"arrow_upward", 0},
                                    {"arrow_upward", 45},  {"arrow_upward", 90},   {"arrow_upward", 135},
                                    {"arrow_upward", 180}, {"arrow_upward", -135}, {"image_search", 0}};
// The positioning buttons in image order: zoom, zoom pending, position off, on, pending, back,
// back pending.
constexpr struct {
    const char* glyph;
    Tone tone;
} kPositionImages[7] = {{"zoom_in", Tone::Plain}, {"zoom_in", Tone::Warm},   {"crop_free", Tone::Plain},
                        {"crop_free", Tone::On},  {"crop_free", Tone::Warm}, {"undo", Tone::Plain},
                        {"undo", Tone::Warm}};

QColor Ground(::Ground ground) {
    switch (ground) {
        case ::Ground::Bar:
            return skin::kBar;
        case ::Ground::Band:
            return skin::kBand;
        case ::Ground::Caption:
            return skin::kCaption;
        case ::Ground::Page:
            return skin::kPage;
        case ::Ground::Head:
            break;
    }
    return skin::kBody;
}

// A button's face, frame and symbol colours in one visual state: 0 normal, 1 hovered or pressed,
// 2 hovered and pressed, 3 disabled.
struct Face {
    QColor fill;
    QColor frame;
    QColor glyph;
};

Face FaceOf(Tone tone, int column) {
    if (tone == Tone::Mark) {
        static const QColor marks[4] = {QColor(232, 72, 60), QColor(255, 104, 90), QColor(200, 52, 42),
                                        QColor(116, 84, 86)};
        const Face plain = FaceOf(Tone::Plain, column);
        return {plain.fill, plain.frame, marks[column]};
    }
    // Normal, hovered, pressed and disabled fills of each tone.
    static const QColor fills[4][4] = {
        {QColor(54, 61, 76), QColor(72, 86, 112), QColor(24, 28, 36), QColor(44, 47, 54)},
        {skin::kAccent, QColor(52, 136, 210), QColor(20, 78, 130), QColor(58, 70, 88)},
        {QColor(184, 44, 34), QColor(222, 70, 56), QColor(128, 26, 20), QColor(84, 60, 60)},
        {QColor(190, 128, 14), QColor(226, 160, 40), QColor(140, 92, 8), QColor(88, 78, 58)}};
    const QColor fill = fills[static_cast<int>(tone)][column];
    switch (column) {
        case 1:
            return {fill, QColor(120, 184, 244), Qt::white};
        case 2:
            return {fill, QColor(12, 14, 18), tone == Tone::Plain ? QColor(140, 196, 250) : skin::kInk};
        case 3:
            return {fill, QColor(58, 62, 70), QColor(104, 110, 122)};
        default:
            return {fill, QColor(84, 94, 114), tone == Tone::Plain ? QColor(218, 224, 234) : Qt::white};
    }
}

// Fills the symbol into `box` (a square), turned by `angle` degrees about its centre.
void FillSymbol(QPainter& p, const QPainterPath& symbol, const QRectF& box, int angle, const QColor& colour) {
    p.save();
    p.translate(box.center());
    p.rotate(angle);
    p.scale(box.width(), box.height());
    p.translate(-0.5, -0.5);
    p.fillPath(symbol, colour);
    p.restore();
}

// The square a symbol takes in a cell: the cell's shorter side less a margin that grows with it.
QRectF SymbolBox(const QRectF& cell, qreal margin) {
    const qreal side = std::min(cell.width(), cell.height()) - 2 * margin;
    return QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
}

// One cell of a button: its face with a rounded frame (cells too low for one carry the symbol
// alone), the symbol pushed in by a pixel while pressed.
void ButtonCell(QPainter& p, const IconFont& font, const GlyphRow& row, const QRect& cell, int column,
                ::Ground ground) {
    const Face face = FaceOf(row.tone, column);
    p.fillRect(cell, Ground(ground));
    const bool framed = cell.height() >= 16;
    QRectF inner = QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5);
    if (framed) {
        p.setPen(QPen(face.frame, 1));
        p.setBrush(face.fill);
        p.drawRoundedRect(inner, 3, 3);
    }
    const qreal margin = framed ? 1.5 : 0;
    QRectF box = SymbolBox(inner, margin);
    if (column == 2) {
        box.translate(0.75, 0.75);
    }
    const QColor glyph = framed ? face.glyph : (row.tone == Tone::Plain ? face.glyph : face.fill);
    FillSymbol(p, font.Symbol(row.glyph), box, row.angle, glyph);
}

// An overlay button on the video: the normal face of the tone, square, with a light frame so that it
// reads on dark and on light pictures alike.
void OverlayCell(QPainter& p, const IconFont& font, const char* glyph, int angle, Tone tone,
                 const QRect& cell) {
    const Face face = FaceOf(tone, 0);
    p.fillRect(cell, face.fill);
    p.setPen(QPen(face.frame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5));
    FillSymbol(p, font.Symbol(glyph), SymbolBox(cell, 1.5), angle, face.glyph);
}

QImage NewImage(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// A strip of `count` square overlay images of `side` pixels, each drawn by `cell`.
QImage OverlayStrip(int side, int count, const std::function<void(QPainter&, int, const QRect&)>& cell) {
    QImage image = NewImage(side * count, side, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const QRect rect(i * side, 0, side, side);
        p.setClipRect(rect);
        cell(p, i, rect);
    }
    return image;
}

}  // namespace

bool IconFont::Load(const QString& path, QString* error) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        *error = "the icon font " + path + " does not load";
        return false;
    }
    font_ = QFont(families.first());
    font_.setPixelSize(kEm);
    font_.setStyleStrategy(QFont::NoFontMerging);
    return true;
}

QPainterPath IconFont::Symbol(const QString& name) const {
    QTextLayout layout(name, font_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.first().glyphIndexes().size() != 1) {
        return {};
    }
    const QRawFont raw = runs.first().rawFont();
    QPainterPath path = raw.pathForGlyph(runs.first().glyphIndexes().first());
    if (path.isEmpty()) {
        return {};
    }
    // The font draws each symbol in an em square standing on the base line.
    const qreal em = raw.pixelSize();
    QTransform unit;
    unit.scale(1 / em, 1 / em);
    unit.translate(0, raw.ascent());
    return unit.map(path);
}

bool CheckSymbols(const IconFont& font, QString* missing) {
    std::vector<const char*> names;
    for (const ButtonPicture& picture : kButtonPictures) {
        for (int r = 0; r < picture.rowCount; ++r) {
            names.push_back(picture.rows[r].glyph);
        }
    }
    for (const TreeImage& image : kTreeImages) {
        names.push_back(image.glyph);
        names.push_back(image.mark);
    }
    for (const PadImage& image : kPadImages) {
        names.push_back(image.glyph);
    }
    for (const char* box :
         {"check_box_outline_blank", "check_box", "radio_button_unchecked", "radio_button_checked"}) {
        names.push_back(box);
    }
    for (const auto& image : kPositionImages) {
        names.push_back(image.glyph);
    }
    QStringList lacking;
    for (const char* name : names) {
        if (name != nullptr && font.Symbol(name).isEmpty() && !lacking.contains(name)) {
            lacking << name;
        }
    }
    *missing = lacking.join(' ');
    return lacking.isEmpty();
}

QImage ButtonStrip(const IconFont& font, const ButtonPicture& picture, QSize cell) {
    QImage image = NewImage(cell.width() * picture.columns, cell.height() * picture.rowCount, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int r = 0; r < picture.rowCount; ++r) {
        for (int c = 0; c < picture.columns; ++c) {
            const QRect rect(c * cell.width(), r * cell.height(), cell.width(), cell.height());
            p.setClipRect(rect);
            ButtonCell(p, font, picture.rows[r], rect, c, picture.ground);
        }
    }
    return image;
}

QImage BoxStrip(const IconFont& font, const char* off, const char* on) {
    constexpr int kSide = 15;
    // Normal, hovered, pressed and disabled ink; a set box takes the accent.
    static const QColor inks[2][4] = {
        {QColor(74, 84, 104), QColor(31, 111, 178), QColor(20, 78, 130), QColor(168, 174, 186)},
        {skin::kAccent, QColor(52, 136, 210), QColor(20, 78, 130), QColor(168, 174, 186)}};
    QImage image = NewImage(kSide * 4, kSide * 2, skin::kPage);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QRectF cell(column * kSide, row * kSide, kSide, kSide);
            FillSymbol(p, font.Symbol(row == 0 ? off : on), cell.adjusted(-1, -1, 1, 1), 0,
                       inks[row][column]);
        }
    }
    return image;
}

QImage TreeImages(const IconFont& font) {
    constexpr int kSide = 16;
    QImage image = NewImage(kSide * 30, kSide, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 30; ++i) {
        const TreeImage& tree = kTreeImages[i];
        const QRectF cell(i * kSide, 0, kSide, kSide);
        p.setClipRect(cell);
        if (tree.glyph != nullptr) {
            FillSymbol(p, font.Symbol(tree.glyph), cell, 0, QColor::fromRgb(tree.colour));
        }
        if (tree.mark != nullptr) {
            // The mark sits on a white ring, which the image list shows as the tree's own ground.
            const QPointF centre = cell.topLeft() + QPointF(11.5, 11.5);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(centre, 5, 5);
            p.setBrush(QColor::fromRgb(tree.markColour));
            p.drawEllipse(centre, 4, 4);
            FillSymbol(p, font.Symbol(tree.mark), QRectF(centre - QPointF(3.5, 3.5), QSizeF(7, 7)), 0,
                       QColor(250, 250, 250));
        }
    }
    return image;
}

QImage PadButtons(const IconFont& font) {
    return OverlayStrip(18, 9, [&font](QPainter& p, int i, const QRect& cell) {
        OverlayCell(p, font, kPadImages[i].glyph, kPadImages[i].angle, Tone::Plain, cell);
    });
}

QImage PositionButtons(const IconFont& font) {
    return OverlayStrip(20, 7, [&font](QPainter& p, int i, const QRect& cell) {
        OverlayCell(p, font, kPositionImages[i].glyph, 0, kPositionImages[i].tone, cell);
    });
}
