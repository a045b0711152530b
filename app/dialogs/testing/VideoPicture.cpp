#include "app/dialogs/testing/VideoPicture.h"

#include <QImage>
#include <QWidget>
#include <QWindow>
#include <set>

#include "platform/ui/wnd.h"

namespace {

// The image is judged in 4 x 4 regions of 8 x 6 samples each: a region shows video when its samples
// hold at least 8 colours, and a picture needs video in 12 of the 16.
constexpr int kRegionsAcross = 4;
constexpr int kRegionsDown = 4;
constexpr int kSamplesAcross = 8;
constexpr int kSamplesDown = 6;
constexpr size_t kRegionColours = 8;
constexpr int kPictureRegions = 12;

}  // namespace

bool IsDecodedPicture(const QImage& image) {
    if (image.isNull())
        return false;
    const int columns = kRegionsAcross * kSamplesAcross;
    const int rows = kRegionsDown * kSamplesDown;
    int videoRegions = 0;
    for (int region = 0; region < kRegionsAcross * kRegionsDown; ++region) {
        std::set<QRgb> colours;
        for (int j = 0; j < kSamplesDown; ++j) {
            for (int i = 0; i < kSamplesAcross; ++i) {
                const int column = region % kRegionsAcross * kSamplesAcross + i;
                const int row = region / kRegionsAcross * kSamplesDown + j;
                // The centre of each sample's cell.
                const int x = (2 * column + 1) * image.width() / (2 * columns);
                const int y = (2 * row + 1) * image.height() / (2 * rows);
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
            }
        }
        videoRegions += colours.size() >= kRegionColours ? 1 : 0;
    }
    return videoRegions >= kPictureRegions;
}

bool IsOnDisplay(const QWidget* widget) {
    if (widget == nullptr || !widget->isVisible())
        return false;
    const QWindow* top = widget->window()->windowHandle();
    if (top == nullptr || !top->isVisible() || !top->isExposed())
        return false;
    // What the parents leave of it (its own children, such as the picture, may cover all of it).
    QRect area = widget->rect();
    for (const QWidget* w = widget; !w->isWindow() && !area.isEmpty(); w = w->parentWidget())
        area = area.translated(w->pos()) & w->parentWidget()->rect();
    return !area.isEmpty();
}

bool ShowsPicture(HWND render) {
    CWnd* window = render != nullptr ? CWnd::FromHandle(render) : nullptr;
    // A hidden window draws nothing, whatever it would paint.
    if (window == nullptr || !window->IsWindowVisible() || !IsOnDisplay(window->GetWidget()))
        return false;
    return IsDecodedPicture(window->GetWidget()->grab().toImage());
}
