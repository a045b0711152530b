/*
 * Cuts the picture and the window into three columns and three rows at the margins and paints each
 * part into its counterpart. A null bitmap draws nothing, because the picture's draw methods
 * refuse it.
 */
#include "app/skin/NineFrame.h"

#include "app/skin/SkinPicture.h"

void DrawNineFrame(CDC* dc, HBITMAP bitmap, const RECT& client, const RECT& margins) {
    CSkinPicture picture;
    // Shared, so the local picture's destructor leaves the caller's bitmap alone.
    picture.ShareBitmap(bitmap);
    SIZE size{};
    picture.GetSize(&size);
    // Four edges bound three columns: a picture 30 wide with margins of 10 gives 0, 10, 20, 30,
    // and a client 100 wide gives 0, 10, 90, 100.
    const int sourceX[4] = {0, int(margins.left), int(size.cx - margins.right), int(size.cx)};
    const int sourceY[4] = {0, int(margins.top), int(size.cy - margins.bottom), int(size.cy)};
    const int targetX[4] = {int(client.left), int(client.left + margins.left),
                            int(client.right - margins.right), int(client.right)};
    const int targetY[4] = {int(client.top), int(client.top + margins.top),
                            int(client.bottom - margins.bottom), int(client.bottom)};
    dc->SetStretchBltMode(HALFTONE);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const CRect source(sourceX[column], sourceY[row], sourceX[column + 1], sourceY[row + 1]);
            const CRect target(targetX[column], targetY[row], targetX[column + 1], targetY[row + 1]);
            // In a window narrower than both margins the middle edges cross, and that part is
            // skipped.
            if (source.IsRectEmpty() || target.IsRectEmpty())
                continue;
            if (row != 1 && column != 1)
                picture.DrawRect(dc, target, source.TopLeft());
            else
                picture.StretchRect(dc, target, source);
        }
    }
}
