// The digital zoom's arithmetic on the dialog's picture area (8, 39, 321 x 238).
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "plovix/ZoomGeometry.h"

namespace plovix {
namespace {

const RECT kArea{8, 39, 329, 277};

std::tuple<LONG, LONG, LONG, LONG> Edges(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

TEST(ZoomGeometry, ZoomRectanglesAgainstThePictureArea) {
    struct Case {
        RECT zoom;
        RECT shown;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, kArea},          // no zoom: the whole picture
        {{0, 0, 10000, 10000}, kArea},  // the whole picture
        {{5000, 5000, 10000, 10000}, {168, 158, 329, 277}},
        {{10000, 10000, 5000, 5000}, kArea},  // turned over: empty, so the whole picture
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Edges(ZoomToArea(cases[i].zoom, kArea)), Edges(cases[i].shown)) << i;
    }
    // Each edge becomes (edge - origin) / size x 10000 + 1, the far ones capped.
    EXPECT_EQ(Edges(AreaToZoom(kArea, kArea)), Edges(RECT{1, 1, 10000, 10000}));
    EXPECT_EQ(Edges(AreaToZoom(RECT{168, 158, 329, 277}, kArea)), Edges(RECT{4985, 5001, 10000, 10000}));
    EXPECT_EQ(Edges(AreaToZoom(RECT{9, 40, 12, 43}, kArea)), Edges(RECT{32, 43, 125, 169}));
}

TEST(ZoomGeometry, DialogOpensLeftOfItsAnchorInsideTheParent) {
    const RECT parent{100, 50, 900, 650};
    const SIZE size{296, 275};
    struct Case {
        POINT anchor;
        POINT origin;
    };
    for (const Case& c : std::vector<Case>{{{700, 100}, {404, 100}},
                                           {{300, 100}, {100, 100}},  // would start left of the parent
                                           {{700, 500}, {404, 375}},  // would end below it
                                           {{200, 640}, {100, 375}}}) {
        const POINT origin = ZoomDialogOrigin(size, c.anchor, parent);
        EXPECT_EQ(origin.x, c.origin.x) << c.anchor.x << "," << c.anchor.y;
        EXPECT_EQ(origin.y, c.origin.y) << c.anchor.x << "," << c.anchor.y;
    }
}

TEST(ZoomSelection, DrawingOverTheWholeAreaZoomsToAllOfThePicture) {
    CZoomSelection selection(kArea, kArea);
    EXPECT_FALSE(selection.Begin(POINT{5, 100}));  // outside the area
    EXPECT_FALSE(selection.IsDragging());
    // Inside the whole-area selection a press draws anew; the mouse is held inside the area.
    ASSERT_TRUE(selection.Begin(POINT{8, 39}));
    selection.Move(POINT{600, 600});
    EXPECT_EQ(Edges(selection.Shown()), Edges(kArea));
    ASSERT_TRUE(selection.End());
    EXPECT_EQ(Edges(AreaToZoom(selection.Selection(), kArea)), Edges(RECT{1, 1, 10000, 10000}));
}

TEST(ZoomSelection, ThreePixelsOrLessDoNotZoom) {
    const RECT before{50, 60, 150, 160};
    for (const POINT end : {POINT{203, 260}, POINT{260, 203}, POINT{197, 197}}) {
        CZoomSelection selection(kArea, before);
        ASSERT_TRUE(selection.Begin(POINT{200, 200}));
        selection.Move(end);
        EXPECT_FALSE(selection.End()) << end.x << "," << end.y;
        EXPECT_EQ(Edges(selection.Selection()), Edges(before));
    }
    // Drawn backwards, the rectangle's corners are put in order.
    CZoomSelection selection(kArea, before);
    ASSERT_TRUE(selection.Begin(POINT{300, 250}));
    selection.Move(POINT{200, 200});
    ASSERT_TRUE(selection.End());
    EXPECT_EQ(Edges(selection.Selection()), Edges(RECT{200, 200, 300, 250}));
}

TEST(ZoomSelection, APressInsideTheSelectionDragsItAlongWithinTheArea) {
    CZoomSelection selection(kArea, RECT{50, 60, 150, 160});
    ASSERT_TRUE(selection.Begin(POINT{60, 70}));
    selection.Move(POINT{110, 90});
    EXPECT_EQ(Edges(selection.Shown()), Edges(RECT{100, 80, 200, 180}));
    // Against the far edges the size stays and the selection stops.
    selection.Move(POINT{500, 500});
    EXPECT_EQ(Edges(selection.Shown()), Edges(RECT{229, 177, 329, 277}));
    // Back inside the stopped rectangle the grip is taken where the mouse now is.
    selection.Move(POINT{300, 270});
    EXPECT_EQ(Edges(selection.Shown()), Edges(RECT{229, 177, 329, 277}));
    selection.Move(POINT{290, 260});
    EXPECT_EQ(Edges(selection.Shown()), Edges(RECT{219, 167, 319, 267}));
    ASSERT_TRUE(selection.End());
    EXPECT_EQ(Edges(selection.Selection()), Edges(RECT{219, 167, 319, 267}));
}

}  // namespace
}  // namespace plovix
