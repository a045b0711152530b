#pragma once
// The skin's symbol pictures, drawn from the outlines of an icon font: the buttons' state strips,
// the trees' image list (picture resource 304) and the on-video PTZ buttons (306 and 307).
#include <QFont>
#include <QImage>
#include <QMap>
#include <QPainterPath>
#include <QSize>
#include <QString>

#include "tools/skingen/ButtonPictures.h"

// The skin's one palette.
namespace skin {
inline const QColor kBar(36, 40, 48);
inline const QColor kBand(28, 31, 38);
inline const QColor kBody(44, 48, 58);
inline const QColor kCaption(40, 62, 96);
inline const QColor kAccent(31, 111, 178);
inline const QColor kAlert(214, 60, 48);
inline const QColor kWarm(227, 162, 26);
inline const QColor kGood(58, 157, 35);
inline const QColor kGrey(138, 148, 166);
inline const QColor kInk(235, 238, 242);
inline const QColor kPage(226, 231, 238);
}  // namespace skin

class IconFont {
public:
    // Loads the font file; false with a message when it does not load.
    bool Load(const QString& path, QString* error);
    // The outline of the symbol the ligature `name` forms, in a unit em square (0..1 both ways);
    // empty when the font forms no single glyph from it.
    QPainterPath Symbol(const QString& name) const;

private:
    QFont font_;
};

// Every symbol the pictures use: false with the names the font lacks.
bool CheckSymbols(const IconFont& font, QString* missing);

// A button's strip: `columns` visual states by the picture's rows, each cell `cell` in size.
QImage ButtonStrip(const IconFont& font, const ButtonPicture& picture, QSize cell);

// A dialog's check box or radio button box: a column per visual state, the first row the symbol
// `off`, the second `on`, on the dialogs' light page.
QImage BoxStrip(const IconFont& font, const char* off, const char* on);

// Picture resource 304: 30 tree images of 16 x 16 on white, image 15 the overlay mark.
QImage TreeImages(const IconFont& font);
// Picture resource 306: the on-video pad's nine buttons of 18 x 18 (eight directions, the centre).
QImage PadButtons(const IconFont& font);
// Picture resource 307: the positioning buttons' seven images of 20 x 20.
QImage PositionButtons(const IconFont& font);
