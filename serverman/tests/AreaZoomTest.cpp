// PTZ area zoom: one row per geometry and rule, each expected position worked out by hand (or,
// for the trigonometric rows, with a separate calculator) from the geometry's formulas.
#include <gtest/gtest.h>

#include "serverman/onlinecmd/PTZAreaZoom.h"

namespace ServerMan {
namespace {

// The rows are positional. A rectangle is picture width and height, then left, top, right and
// bottom; a position is pan, tilt, zoom and changes.
struct ZoomCase {
    const char* name;
    uint32_t type;
    // Selects between calculations within one type: for the same rectangle and position, type 17
    // gives zoom 224 with sub-type 0 and 240 with sub-type 4.
    uint32_t subType;
    // Matters in the two 0x84000012 rows: 1900 times 2.4 is 4560, which is held at 2000 for a
    // limit of 50 and at 3000 for a limit of 3000.
    uint32_t limit;
    uint32_t quality;
    AreaZoomRect rect;
    AreaZoomPosition in;
    // A sum of 1 for pan, 2 for tilt and 4 for zoom, so 7 means that all three moved and 0 means
    // refused or nothing to do.
    int32_t bits;
    AreaZoomPosition out;  // equal to `in` when bits is 0
};

// The box is 200 by 200, so the width ratio is 640 / 200 = 3.2 and the height ratio 480 / 200 =
// 2.4. The smaller one keeps the whole box in view and takes zoom 100 to 240.
constexpr AreaZoomRect kCentredLarge{640, 480, 220, 140, 420, 340};  // ratio 2.4, centre (320, 240)
// Too narrow to cause a zoom, which lets the flip row show the pan and tilt change alone.
constexpr AreaZoomRect kCentredThin{640, 480, 318, 190, 322, 290};   // 4 px wide, centre (320, 240)

// The bits report a move, not every difference between input and output. In "fixed sphere centred"
// the tilt goes from 13000 to 404 with only the zoom bit set, and in the 6300 row the pan goes
// from 131270 to 10 with only the tilt bit, because reducing an input does not count as a change.
// The grid rows show the limits: the box centre (620, 440) moves 50 and 10 by 19 and 15, while 80
// and 50 would reach 99 and 65 but are held at 87 and 56.
const ZoomCase kCases[] = {
    // Spherical geometry with its constant sets.
    {"sphere centred zooms by the smaller ratio",
     0x44000012,
     0,
     0,
     0,
     kCentredLarge,
     {1000, 10000, 100, 0},
     4,
     {1000, 10000, 240, 4}},
    {"sphere 4 px rectangle changes nothing",
     0x44000012,
     0,
     0,
     0,
     kCentredThin,
     {1000, 10000, 100, 0},
     0,
     {1000, 10000, 100, 0}},
    {"sphere zoom limit of 100 or less gives 2000",
     0x84000012,
     0,
     50,
     0,
     kCentredLarge,
     {1000, 10000, 1900, 0},
     4,
     {1000, 10000, 2000, 4}},
    {"sphere zoom limit above 100 raises the top",
     0x84000012,
     0,
     3000,
     0,
     kCentredLarge,
     {1000, 10000, 1900, 0},
     4,
     {1000, 10000, 3000, 4}},
    {"sphere flips over the top",
     0x44000012,
     0,
     0,
     0,
     kCentredThin,
     {1000, 30000, 100, 0},
     3,
     {55506, 20000, 100, 3}},
    {"sphere without zoom adjustment",
     0x44200012,
     0,
     0,
     0,
     kCentredLarge,
     {1000, 5000, 100, 0},
     0,
     {1000, 5000, 100, 0}},
    {"sphere off centre",
     0x44000012,
     0,
     0,
     0,
     {640, 480, 500, 380, 520, 400},
     {20000, 10000, 200, 0},
     7,
     {22386, 8473, 992, 7}},
    // Fixed-constant spherical geometry: inputs are reduced first, zoom steps of 32.
    {"fixed sphere centred", 162, 0, 0, 0, kCentredLarge, {1000, 13000, 130, 0}, 4, {1000, 404, 288, 4}},
    {"fixed sphere 3 px changes nothing",
     167,
     0,
     0,
     0,
     {640, 480, 319, 140, 322, 340},
     {1000, 3000, 130, 0},
     0,
     {1000, 3000, 130, 0}},
    // Centi-degree geometry.
    {"centi centred", 0x45100000, 0, 0, 0, kCentredLarge, {10000, 4000, 100, 0}, 4, {10000, 4000, 240, 4}},
    {"centi off centre",
     0x85200000,
     0,
     0,
     0,
     {640, 480, 470, 230, 490, 250},
     {10000, 4000, 100, 0},
     7,
     {8210, 3857, 496, 7}},
    // Deci-degree geometry: 1x to 3x adds the step compensation of -2 pan, +12 tilt.
    {"deci zoom steps",
     0x45500000,
     0,
     0,
     0,
     {600, 600, 200, 200, 400, 400},
     {1000, 400, 100, 0},
     7,
     {998, 412, 300, 7}},
    {"deci only 0x45500000",
     0x85500000,
     0,
     0,
     0,
     {600, 600, 200, 200, 400, 400},
     {1000, 400, 100, 0},
     0,
     {1000, 400, 100, 0}},
    // Field-of-view and magnification tables (types 17 and 145).
    {"fov table lens offsets", 17, 0, 0, 0, kCentredLarge, {1000, 3000, 100, 0}, 7, {1018, 2920, 224, 7}},
    {"fov table zero zoom", 145, 0, 0, 2, kCentredLarge, {1000, 3000, 0, 0}, 0, {1000, 3000, 0, 0}},
    {"magnification lens offsets", 17, 4, 0, 0, kCentredLarge, {1000, 3000, 100, 0}, 7, {943, 3020, 240, 7}},
    {"magnification zero zoom", 145, 7, 0, 0, kCentredLarge, {1000, 3000, 0, 0}, 0, {1000, 3000, 0, 0}},
    // Linear geometries never zoom.
    {"linear 1595 pans",
     18,
     0,
     0,
     0,
     {640, 480, 150, 230, 170, 250},
     {500, 1000, 9, 0},
     1,
     {537, 1000, 9, 1}},
    {"linear 1595 limits",
     19,
     0,
     0,
     0,
     {640, 480, 310, 230, 330, 250},
     {100, 300, 9, 0},
     3,
     {1317, 505, 9, 3}},
    {"linear 6300 reduces its inputs",
     160,
     0,
     0,
     0,
     {640, 480, 310, 0, 330, 0},
     {131270, 7000, 9, 0},
     2,
     {10, 5076, 9, 2}},
    // Grid geometry reports every change.
    {"grid", 168, 0, 0, 0, {640, 480, 600, 400, 640, 480}, {50, 10, 7, 0}, 3, {69, 25, 7, 3}},
    {"grid limits", 168, 0, 0, 0, {640, 480, 600, 400, 640, 480}, {80, 50, 7, 0}, 3, {87, 56, 7, 3}},
    // Zero picture sizes are refused rather than trapped.
    {"grid zero width", 168, 0, 0, 0, {0, 480, 0, 400, 0, 480}, {50, 10, 7, 0}, 0, {50, 10, 7, 0}},
    {"grid zero height", 168, 0, 0, 0, {640, 0, 600, 0, 640, 0}, {50, 10, 7, 0}, 0, {50, 10, 7, 0}},
    {"sphere zero width",
     0x44000012,
     0,
     0,
     0,
     {0, 480, 0, 140, 0, 340},
     {1000, 10000, 100, 0},
     0,
     {1000, 10000, 100, 0}},
    {"centi zero zoom", 0x45100000, 0, 0, 0, kCentredLarge, {10000, 4000, 0, 0}, 0, {10000, 4000, 0, 0}},
    {"linear zero height", 18, 0, 0, 0, {640, 0, 150, 0, 170, 0}, {500, 1000, 9, 0}, 0, {500, 1000, 9, 0}},
    // Refusals.
    {"negative input", 168, 0, 0, 0, {640, 480, 600, 400, 640, 480}, {-1, 10, 7, 0}, 0, {-1, 10, 7, 0}},
    {"unsupported type", 20, 0, 0, 0, kCentredLarge, {1000, 3000, 100, 0}, 0, {1000, 3000, 100, 0}},
};

TEST(AreaZoom, Geometries) {
    for (const ZoomCase& c : kCases) {
        // The calculation writes into the record it is given, so each row works on a copy and the
        // table stays constant.
        AreaZoomPosition pos = c.in;
        pos.changes = -7;  // must stay untouched on refusal
        int32_t bits = CalcAreaZoomPosition(c.type, c.subType, c.limit, c.quality, c.rect, &pos);
        EXPECT_EQ(bits, c.bits) << c.name;
        EXPECT_EQ(pos.pan, c.out.pan) << c.name;
        EXPECT_EQ(pos.tilt, c.out.tilt) << c.name;
        EXPECT_EQ(pos.zoom, c.out.zoom) << c.name;
        // The expected value comes from the bits column, so the fourth number of a row's out
        // position is not compared. Together with the three checks above, this shows that a
        // refusal leaves the whole record as it was.
        EXPECT_EQ(pos.changes, c.bits == 0 ? -7 : c.bits) << c.name;
    }
}

TEST(AreaZoom, SupportedTypesAndNullRecord) {
    // The high types come in 0x44/0x84, 0x46/0x86, 0x47/0x87 and 0x45/0x85 pairs, except
    // 0x45500000, which stands alone.
    const uint32_t supported[] = {17,         18,         19,         145,        160,        162,
                                  163,        164,        165,        166,        167,        168,
                                  0x44000012, 0x44100012, 0x44200012, 0x44500012, 0x46100012, 0x47000012,
                                  0x84000012, 0x84100012, 0x84200012, 0x84500012, 0x86100012, 0x87000012,
                                  0x45100000, 0x85100000, 0x45200000, 0x85200000, 0x45500000};
    for (uint32_t type : supported)
        EXPECT_TRUE(IsAreaZoomType(type)) << type;
    // Near misses: 16 and 169 lie just outside the low range, 161 is a gap inside it, and
    // 0x85500000 is the missing partner of 0x45500000.
    for (uint32_t type : {0u, 16u, 161u, 169u, 0x85500000u, 0x44000013u})
        EXPECT_FALSE(IsAreaZoomType(type)) << type;
    // Type 168 is supported, so this call exercises the null record and not the type check.
    EXPECT_EQ(CalcAreaZoomPosition(168, 0, 0, 0, kCentredLarge, nullptr), 0);
}

}  // namespace
}  // namespace ServerMan
