#include "app/dialogs/testing/VideoPicture.h"

#include <QImage>
#include <QWidget>

#include "platform/ui/wnd.h"

bool ShowsPicture(HWND render) {
    CWnd* window = render != nullptr ? CWnd::FromHandle(render) : nullptr;
    if (window == nullptr || window->GetWidget() == nullptr)
        return false;
    const QImage image = window->GetWidget()->grab().toImage();
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}
