/*
 * Computes where a camera has to point so that the centre of a rectangle drawn in its picture
 * becomes the picture's centre, and for some types how far to zoom. CalcAreaZoomPosition is the
 * entry: it rejects unusable input, copies the position into a Work, picks one geometry function
 * by camera type and writes the result back if something changed. The geometry functions leave new
 * values in pn, tn and zn and set a change bit for a field that moved far enough. They share one
 * Calc, whose failed flag discards the whole result at the end.
 */
#include "serverman/onlinecmd/PTZAreaZoom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ServerMan {
namespace {

constexpr double kPi = 3.14159265;
constexpr double kTwoPi = 6.2831853;

// The computation's arithmetic. Instead of trapping (which would end the process here), every
// division by zero, non-finite value or value outside 32 bits marks the computation as failed,
// and a failed computation changes nothing.
class Calc {
public:
    // Nothing clears this flag, so one Calc belongs to one computation. After a failure the
    // helpers return 0 and the caller carries on; the flag keeps those zeros out of the result.
    bool failed = false;

    int64_t Trunc(double v) {
        // The limits allow for the fraction that is cut off afterwards: -2147483648.5 passes and
        // becomes -2147483648. NaN and infinity are caught first, since converting them to an
        // integer is undefined.
        if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) {
            failed = true;
            return 0;
        }
        return static_cast<int64_t>(v);
    }
    int64_t Div(int64_t a, int64_t b) {
        if (b == 0) {
            failed = true;
            return 0;
        }
        return a / b;
    }
    double FDiv(double a, double b) {
        if (b == 0.0) {
            failed = true;
            return 0.0;
        }
        return a / b;
    }
};

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Once up or down by one turn.
int64_t Wrap(int64_t v, int64_t turn) {
    // A value equal to `turn` stays, and a larger excess is not fully removed: with turn 36000,
    // 36100 gives 100, -50 gives 35950 and 80000 gives 44000.
    if (v > turn)
        return v - turn;
    if (v < 0)
        return v + turn;
    return v;
}

int64_t Abs(int64_t v) {
    return v < 0 ? -v : v;
}

// The rectangle's centre and its offsets from the picture centre; halving is a shift.
struct Geometry {
    int64_t w, h, l, t, r, b;
    int64_t xc, yc, w2, h2, dx, dy;

    explicit Geometry(const AreaZoomRect& rc)
        : w(rc.width), h(rc.height), l(rc.left), t(rc.top), r(rc.right), b(rc.bottom) {
        // For a picture 1920 wide and a rectangle from 960 to 1440, xc is 1200, w2 is 960 and dx
        // is 240. dy is formed likewise from top and bottom.
        xc = (l + r) >> 1;
        yc = (t + b) >> 1;
        w2 = w >> 1;
        h2 = h >> 1;
        dx = xc - w2;
        dy = yc - h2;
    }
    // Size ratio of the picture to the rectangle, the smaller of the two axes.
    double Ratio(Calc& c) const {
        // The smaller ratio keeps the whole rectangle visible: 1920x1080 with a rectangle of
        // 480x540 gives min(4, 2) = 2. A rectangle without width or height fails the Calc, so
        // callers test its size first.
        return std::min(c.FDiv(static_cast<double>(w), static_cast<double>(r - l)),
                        c.FDiv(static_cast<double>(h), static_cast<double>(b - t)));
    }
};

// Working values: P0/Ti0/Z0 are the reference the change bits compare with.
struct Work {
    // Filled by position in CalcAreaZoomPosition, so the order p, ti, z, p0, ti0, z0 must not
    // change. SphericalFixed and Linear6300 reset p0 and ti0 after reducing the input.
    int64_t p, ti, z;
    int64_t p0, ti0, z0;
    int64_t pn = 0, tn = 0, zn = 0;
    int32_t bits = 0;
};

// A limit above 100 is raised to the current zoom if that is higher, so a camera already beyond it
// is not pulled back: limit 3000 with z 3500 gives 3500. A limit of 100 or less is replaced by
// 2000.
int64_t ZoomMax(uint64_t limit, int64_t z) {
    return limit > 100 ? std::max<int64_t>(z, static_cast<int64_t>(std::min<uint64_t>(limit, INT64_MAX)))
                       : 2000;
}

// Position units and behaviour of a camera type. In Spherical tmax units of tilt span half a turn
// and pmax units of pan a full one; ev and eh are the view angles before zooming, in the same
// units.
struct SphereConstants {
    int64_t ev, eh, tmin, tmax, pmin, pmax, zmin;
    bool zoomAdjust, flip;
};

bool SphereConstantsOf(uint32_t type, SphereConstants& k) {
    switch (type) {
        case 0x44000012:
        case 0x84000012:
            k = {9200, 13200, 0, 50000, 0, 109012, 100, true, true};
            return true;
        case 0x44100012:
        case 0x84100012:
            k = {2450, 16600, 0, 12596, 0, 130938, 110, true, false};
            return true;
        case 0x44200012:
        case 0x84200012:
            k = {2050, 15500, 0, 12596, 0, 130773, 110, false, false};
            return true;
        case 0x44500012:
        case 0x84500012:
        case 0x47000012:
        case 0x87000012:
            k = {11300, 14100, 0, 50000, 0, 109175, 100, true, true};
            return true;
        case 0x46100012:
        case 0x86100012:
            k = {390, 2600, 0, 2000, 0, 21000, 110, false, false};
            return true;
        default:
            return false;
    }
}

void Spherical(const SphereConstants& k, uint32_t zoomLimit, const Geometry& g, Work& w, Calc& c) {
    const int64_t zmax = ZoomMax(zoomLimit, w.z);
    auto wrapPan = [&](int64_t v) {
        if (v > k.pmax)
            return v + k.pmin - k.pmax;
        if (v < k.pmin)
            return v + k.pmax - k.pmin;
        return v;
    };
    const int64_t half = k.tmax / 2;
    int64_t p = wrapPan(w.p);
    int64_t ti = Clamp(w.ti, k.tmin, k.tmax);
    const int64_t zc = Clamp(w.z, k.zmin, zmax);

    const double tmax = static_cast<double>(k.tmax);
    const double pmax = static_cast<double>(k.pmax);
    const double av = std::atan(k.ev * kPi / (2 * tmax));
    const double sinEh = std::sin(k.eh * kPi / pmax);
    const double j = c.FDiv(1.0, sinEh * sinEh) - 1;
    // The view narrows as zoom grows: with zmin 100 a zoom of 400 gives 4, so the same offset in
    // the picture turns the camera about a quarter as far. Types without zoomAdjust, and a zoom of
    // 0, count as factor 1.
    const double zf = k.zoomAdjust && w.z != 0 ? static_cast<double>(w.z) / k.zmin : 1.0;

    int64_t tn = ti - c.Trunc(std::tan(c.FDiv(2.0 * g.dy, g.h * zf) * av) * tmax / kPi);
    tn = Clamp(tn, k.tmin, k.tmax);

    // Pan step on a sphere, using the new tilt, which therefore has to be computed first. At tilt
    // 0 and zf 1 a target on the picture's edge has ux = 1, the quotient below equals sinEh
    // squared, and d is about eh / 2. Towards half of tmax v goes to 0 and d grows towards a
    // quarter turn.
    const double ux = c.FDiv(2.0 * g.dx, g.w * zf);
    const double u = ux * ux;
    const double cv = std::cos(tn * kPi / tmax);
    const double v = cv * cv;
    const double alpha = std::asin(std::sqrt(c.FDiv(u, u + v * j)));
    int64_t d = c.Trunc(alpha * pmax / kTwoPi);
    // alpha comes from a square root and has lost its sign, which dx restores. In the upper half
    // of the tilt range left and right are swapped, hence the second sign change.
    if (g.dx <= 0)
        d = -d;
    if (tn > half)
        d = -d;
    int64_t pn = wrapPan(p + d);

    // Tilt correction for the pan's curvature.
    const int64_t corr = c.Trunc(tmax * std::tan(c.FDiv(2.0 * Abs(g.dx), g.h * zf) * av) / kPi);
    const int64_t n = tn > half ? k.tmax - tn : tn;
    const double s = tn > half ? -1.0 : 1.0;
    const double kk =
        std::fabs(std::sin(Abs(d) / pmax * kTwoPi)) *
        std::fabs(std::sin(c.FDiv(static_cast<double>(n), static_cast<double>(half)) * kPi / 2)) *
        (s * static_cast<double>(corr));
    tn = Clamp(tn - c.Trunc(kk), k.tmin, k.tmax);

    // Past the middle the same direction is expressed from the other side: with tmax 50000 and
    // pmax 109012, tilt 30000 becomes 20000 and pan turns by 54506.
    if (k.flip && tn > half) {
        pn = wrapPan(pn + k.pmin + (k.pmax - k.pmin) / 2);
        tn = Clamp(k.tmax - tn, k.tmin, k.tmax);
    }

    int64_t zn = zc;
    // A rectangle of 4 or less in one direction is just centred, and the zoom stays apart from
    // clamping. Otherwise the zoom grows at most fivefold, and a growth above 15 is cut to a
    // multiple of 16: z 130 with f 3 gives 390 and then 384.
    if (k.zoomAdjust && g.r - g.l > 4 && g.b - g.t > 4) {
        const double f = std::min(g.Ratio(c), 5.0);
        zn = c.Trunc(w.z * f);
        if (zn > w.z + 15)
            zn &= ~int64_t{15};
        zn = Clamp(zn, k.zmin, zmax);
    }

    w.pn = pn;
    w.tn = tn;
    w.zn = zn;
    // Small steps set no bit: under 4 units for pan and tilt, under 16 for zoom.
    // CalcAreaZoomPosition then keeps the old value of that field.
    if (Abs(pn - w.p0) >= 4)
        w.bits |= kAreaZoomPan;
    if (Abs(tn - w.ti0) >= 4)
        w.bits |= kAreaZoomTilt;
    if (k.zoomAdjust && Abs(zn - w.z0) >= 16)
        w.bits |= kAreaZoomZoom;
}

void SphericalFixed(const Geometry& g, Work& w, Calc& c) {
    constexpr int64_t kTilt = 12596;
    constexpr int64_t kTurn = 131290;
    // Brings the input into one period before p0 and ti0 are taken from it. Otherwise a pan of
    // 131300, which becomes 10, would count as a change of almost a full turn.
    w.ti = w.ti % kTilt;
    w.p = w.p % kTurn;
    w.ti0 = w.ti;
    w.p0 = w.p;

    const double zf = w.z != 0 ? static_cast<double>(w.z) / 130 : 1.0;
    const double av = std::atan(2548 * kPi / (2 * static_cast<double>(kTilt)));
    const double sinEh = std::sin(17083 * kPi / static_cast<double>(kTurn));
    const double j = 1 / (sinEh * sinEh) - 1;

    int64_t delta = c.Trunc(std::tan(c.FDiv(2.0 * g.dy, g.h * zf) * av) * kTilt / kPi);
    if (w.ti > 6298)
        delta = -delta;
    int64_t tn = w.ti - delta;
    if (tn < 1)
        tn = 0;
    if (tn > 12595)
        tn = kTilt;

    const double ux = c.FDiv(2.0 * g.dx, g.w * zf);
    const double u = ux * ux;
    const double cv = std::cos(w.ti * kPi / kTilt);
    const double v = cv * cv;
    double alpha = std::asin(std::sqrt(c.FDiv(u, u + v * j)));
    if (g.dx <= 0)
        alpha = -alpha;
    const int64_t d = c.Trunc(alpha * kTurn / kTwoPi);
    const int64_t pn = (d + w.p + kTurn) % kTurn;

    int64_t zn = w.z;
    if (g.r - g.l > 3 && g.b - g.t > 3) {
        zn = c.Trunc(w.z * g.Ratio(c));
        if (zn > w.z + 15)
            zn &= ~int64_t{31};
    }

    w.pn = pn;
    w.tn = tn;
    w.zn = zn;
    if (Abs(pn - w.p0) >= 4)
        w.bits |= kAreaZoomPan;
    if (Abs(tn - w.ti0) >= 4)
        w.bits |= kAreaZoomTilt;
    if (Abs(zn - w.z0) >= 16)
        w.bits |= kAreaZoomZoom;
}

void CentiDegree(uint32_t zoomLimit, const Geometry& g, Work& w, Calc& c) {
    constexpr int64_t kTurn = 36000;
    // The limit is multiplied by 100 to match the scale of z, so 30 becomes 3000. Widening before
    // the multiplication keeps a large limit from wrapping in 32 bits.
    const int64_t zmax = ZoomMax(uint64_t{zoomLimit} * 100, w.z);
    int64_t ti = Clamp(w.ti, -500, 9219);
    int64_t p = Wrap(w.p, kTurn);
    const int64_t zc = Clamp(w.z, 100, zmax);
    // Picture angle in hundredths of a degree: 3165 at z 100. A zoom of 0 fails here, and the
    // position is left unchanged.
    const double fov = c.FDiv(316500.0, static_cast<double>(w.z));
    int64_t xc = g.xc;

    int64_t tn = ti + c.Trunc(c.FDiv(fov * g.dy, static_cast<double>(g.h)));
    // Past the pole at 9220 the camera looks back from the other side: 9500 becomes 8940, pan
    // turns by half a turn, and xc is mirrored about the centre because left and right swap.
    if (tn > 9220) {
        tn = 18440 - tn;
        p = Wrap(p + 18000, kTurn);
        xc = 2 * g.w2 - xc;
    }
    auto clampTilt = [](int64_t v) { return v >= 9220 ? 9219 : v < -500 ? -500 : v; };
    tn = clampTilt(tn);
    double e = c.FDiv(static_cast<double>(Abs(xc - g.w2)) * fov, static_cast<double>(g.w));
    int64_t pn;
    // Close to the pole the cosine below goes to 0 and the pan step would grow without bound, so a
    // fixed quarter turn is used. At z 100 the margin is 791.25, which is reached from tilt 8429
    // on.
    if (fov / 4 > static_cast<double>(9220 - tn)) {
        pn = xc > g.w2 ? p - 9000 : p + 9000;
    } else {
        const double a = static_cast<double>((w.ti0 + tn) / 2 + 500) * kPi / 19440;
        // A target right of the centre lowers the pan here, whereas DeciDegree subtracts this term
        // and raises it.
        pn = p + c.Trunc(c.FDiv(c.FDiv(535000.0, static_cast<double>(w.z)), std::cos(a)) *
                         static_cast<double>(g.w2 - xc) / static_cast<double>(g.w));
        e = e * std::sin(a / 4);
    }
    pn = Wrap(pn, kTurn);
    tn = clampTilt(tn - c.Trunc(e));

    int64_t zn = zc;
    if (g.r - g.l > 4 && g.b - g.t > 4) {
        zn = c.Trunc(w.z * std::min(g.Ratio(c), 5.0));
        if (zn > w.z + 15)
            zn &= ~int64_t{15};
        zn = Clamp(zn, 100, zmax);
    }

    w.pn = pn;
    w.tn = tn;
    w.zn = zn;
    if (Abs(zn - w.z0) >= 16)
        w.bits |= kAreaZoomZoom;
    if (Abs(pn - w.p0) >= 3)
        w.bits |= kAreaZoomPan;
    if (Abs(tn - w.ti0) >= 3)
        w.bits |= kAreaZoomTilt;
}

void DeciDegree(uint32_t zoomLimit, const Geometry& g, Work& w, Calc& c) {
    constexpr int64_t kTurn = 3600;
    const int64_t zmax = ZoomMax(uint64_t{zoomLimit} * 100, w.z);
    int64_t ti = Clamp(w.ti, 0, 899);
    int64_t p = Wrap(w.p, kTurn);
    const int64_t zc = Clamp(w.z, 100, zmax);
    const double fov = c.FDiv(37000.0, static_cast<double>(w.z));
    int64_t xc = g.xc;

    int64_t tn = ti + c.Trunc(c.FDiv(fov * g.dy, static_cast<double>(g.h)));
    if (tn > 900) {
        tn = 1800 - tn;
        p += 1800;
        xc = 2 * g.w2 - xc;
    }
    p = Wrap(p, kTurn);
    tn = Clamp(tn, 0, 899);

    const double e0 = c.FDiv(static_cast<double>(Abs(xc - g.w2)) * fov, static_cast<double>(g.w));
    int64_t pn;
    double e;
    if (static_cast<double>(900 - tn) < fov / 4) {
        pn = xc > g.w2 ? p + 900 : p - 900;
        e = e0;
    } else {
        const double a = static_cast<double>((w.ti0 + tn) / 2) * kPi / 1800;
        pn = p - c.Trunc(c.FDiv(c.FDiv(63000.0, static_cast<double>(w.z)), std::cos(a)) *
                         static_cast<double>(g.w2 - xc) / static_cast<double>(g.w));
        e = e0 * std::sin(a / 4);
    }
    tn = tn - c.Trunc(e);
    pn = Wrap(pn, kTurn);
    tn = Clamp(tn, 0, 899);

    int64_t zn = zc;
    if (g.r - g.l > 4 && g.b - g.t > 4) {
        // The factor stays between 1 and 3, so a rectangle larger than the picture does not zoom
        // out. The result goes to the nearest hundred: 240 becomes 200 and 260 becomes 300.
        const double f = std::clamp(g.Ratio(c), 1.0, 3.0);
        zn = c.Trunc(w.z * f);
        zn = (zn + 50) / 100 * 100;
    }
    if (zn > zmax)
        zn = zmax;
    if (zn < 100)
        zn = 100;

    // Each whole zoom step shifts the optical centre a little; compensate step by step.
    int64_t step = std::max<int64_t>(w.z, 100) / 100;
    // From z 100 to 400 this runs for i = 0, 1 and 2 and moves pan by -3 and tilt by 10 + 2 + 2 =
    // 14. Steps 5 and 7 change nothing, and above 7 the loop ends. Without a higher zoom it does
    // not run.
    for (int64_t i = step - 1; step < zn / 100; ++step, ++i) {
        if (i == 0) {
            pn -= 1;
            tn += 10;
        } else if (i >= 1 && i <= 3) {
            pn -= 1;
            tn += 2;
        } else if (i == 4 || i == 6) {
            pn -= 1;
            tn += 1;
        } else if (i > 7) {
            break;
        }
    }
    pn = Wrap(pn, kTurn);
    tn = Clamp(tn, 0, 899);

    w.pn = pn;
    w.tn = tn;
    w.zn = zn;
    if (zn != w.z0)
        w.bits |= kAreaZoomZoom;
    if (pn != w.p0)
        w.bits |= kAreaZoomPan;
    if (tn != w.ti0)
        w.bits |= kAreaZoomTilt;
}

bool WideTableCode(uint32_t quality) {
    return quality == 2 || quality == 4 || quality == 7;
}

// Horizontal angle of view at zoom z from the table of the quality code.
int64_t FieldOfView(int64_t z, uint32_t quality, Calc& c) {
    static const int64_t kX[8] = {5199, 2505, 1657, 1231, 997, 818, 712, 620};
    static const int64_t kY[8] = {4370, 2349, 1571, 1150, 927, 762, 663, 574};
    const int64_t* t = WideTableCode(quality) ? kX : kY;
    const int64_t b = c.Div(z, 100);
    // With z 0, b is 0 and the last line would read t[-1]. FovTable divides by the zoom before it
    // calls this, so `failed` is already set then and the function leaves here.
    if (c.failed || b < 0)
        return 0;
    if (b > 7)
        return c.Div(t[7] * 800, z);
    if (z % 100 != 0) {
        if (b == 0)
            return c.Div(t[0] * 50, z);
        // Between two table entries the products of zoom and angle are averaged: with kX, z 250
        // gives (2 * 2505 + 3 * 1657) * 100 / 500 = 1996.
        return c.Div((b * t[b - 1] + (b + 1) * t[b]) * 100, 2 * z);
    }
    return t[b - 1];
}

// Offset of a lens table at zoom z, interpolated between powers of two of the zoom factor.
int64_t LensOffset(const int64_t* x, int64_t z, Calc& c) {
    if (z <= 0) {
        c.failed = true;
        return 0;
    }
    const double ratio = static_cast<double>(z) / 100;
    // The tables cover factors 1 to 1024; a zoom outside that range uses the nearest segment.
    const int64_t p = std::clamp<int64_t>(c.Trunc(std::log2(ratio)), 0, 9);
    // Position within the segment that starts at 2 to the power p. For z 300 p is 1 and r is 0.5,
    // so kPanOffset gives 17 + 16 * 0.5 = 25. p stops at 9 because x[p + 1] has to stay within the
    // 11 entries.
    const double r = ratio / std::ldexp(1.0, static_cast<int>(p)) - 1;
    return c.Trunc(static_cast<double>(x[p]) + static_cast<double>(x[p + 1] - x[p]) * r);
}

void FovTable(uint32_t quality, const Geometry& g, Work& w, Calc& c) {
    static const int64_t kPanOffset[11] = {0, 17, 33, 38, 42, 43, 43, 43, 43, 43, 43};
    static const int64_t kTiltOffset[11] = {0, -76, -116, -138, -152, -152, -152, -152, -152, -152, -152};
    constexpr int64_t kTurn = 36000;
    const int64_t k = WideTableCode(quality) ? 3481 : 3015;
    int64_t tn = c.Div(g.dy * k * 100, w.z * g.h) + w.ti;
    tn = tn < 1 ? 0 : std::min<int64_t>(tn, 9000);

    int64_t pn = w.p;
    if (Abs(tn - 9000) >= 2) {
        const double fov = static_cast<double>(FieldOfView(w.z, quality, c));
        const double span = c.FDiv(static_cast<double>(g.w), std::cos(tn * kPi / 18000));
        pn = Wrap(c.Trunc(c.FDiv(static_cast<double>(g.w2 - g.xc) * fov, span) + w.p), kTurn);
    }

    int64_t zn = w.z;
    if (!(g.r - g.l < 4 || g.b - g.t < 4)) {
        zn = c.Trunc(w.z * g.Ratio(c));
        if (zn > w.z + 15)
            zn &= ~int64_t{31};
    }
    int64_t z = w.z;
    if (!c.failed && Abs(zn - w.z) >= 16) {
        // The lens offset depends on the zoom, so the old zoom's share is taken out and the new
        // one put in: from z 100 to 384 pan gains 31 and tilt loses 112.
        pn = Wrap(pn + LensOffset(kPanOffset, zn, c) - LensOffset(kPanOffset, w.z, c), kTurn);
        tn += LensOffset(kTiltOffset, zn, c) - LensOffset(kTiltOffset, w.z, c);
        if (tn < 0)
            tn = 0;
        z = zn;
        w.bits |= kAreaZoomZoom;
    }

    w.pn = pn;
    w.tn = tn;
    w.zn = z;
    if (Abs(pn - w.p0) >= 4)
        w.bits |= kAreaZoomPan;
    if (Abs(tn - w.ti0) >= 4)
        w.bits |= kAreaZoomTilt;
}

// Tables of the magnification geometry, entries 1 to 27 at index 0 to 26.
constexpr double kMagnification[27] = {1.0,  1.5,  1.7,  2.0,  2.35, 2.47, 2.6,  2.666666667, 2.666666667,
                                       2.6,  2.5,  2.37, 2.23, 2.04, 1.85, 1.6,  1.575,       1.5,
                                       1.54, 1.58, 1.59, 1.61, 1.65, 1.66, 1.68, 1.74,        1.8};
constexpr int64_t kMagPanOffset[27] = {0,    -50,  -100, -125, -150, -175, -175, -175, -200,
                                       -200, -200, -225, -225, -237, -244, -250, -251, -252,
                                       -253, -254, -255, -256, -257, -258, -259, -260, -261};
constexpr int64_t kMagTiltOffset[27] = {0,  20, 30, 35, 35, 40, 45, 45, 50, 50, 55, 55, 55, 55,
                                        55, 55, 55, 55, 56, 56, 56, 56, 57, 57, 57, 57, 57};

// Index (0-based) of zoom z in the magnification tables.
int64_t MagIndex(int64_t z) {
    // Without this return a z below 50 would give index -1. The line below rounds to the nearest
    // hundred: 149 gives 0, 150 gives 1, and 2650 or more gives the last index, 26.
    if (z < 50)
        return 0;
    return std::min<int64_t>(z + 50, 2700) / 100 - 1;
}

double Magnification(int64_t z) {
    if (z < 50)
        return kMagnification[0];
    if (z + 50 > 2700)
        return 1.8;
    return kMagnification[MagIndex(z)];
}

int64_t HorizontalField(int64_t z, Calc& c) {
    // The table factor is divided out first: z 200 has factor 1.5, so z1 is 133 and the result
    // 519900 / 133 = 3909.
    const int64_t z1 = std::min<int64_t>(c.Trunc(z / Magnification(z)), 10000);
    if (z1 < 100)
        return 5199;
    return 519900 / z1;
}

double VerticalField(int64_t z, Calc& c) {
    return Magnification(c.Trunc(z / Magnification(z))) * 3960;
}

void MagnificationTable(const Geometry& g, Work& w, Calc& c) {
    constexpr int64_t kTurn = 36000;
    int64_t p = Wrap(w.p, kTurn);
    const int64_t ti = Clamp(w.ti, 0, 9000);
    int64_t xc = g.xc;
    const double kv = c.FDiv(VerticalField(w.z, c) * 100, static_cast<double>(w.z));
    const int64_t kh = c.Div(HorizontalField(w.z, c) * 100, w.z);

    int64_t tn = ti + c.Trunc(c.FDiv(g.dy * kv, static_cast<double>(g.h)));
    if (tn > 9000) {
        tn = 18000 - tn;
        xc = 2 * g.w2 - xc;
        p = Wrap(p + 18000, kTurn);
    }
    tn = Clamp(tn, 0, 9000);

    const double side = c.FDiv(static_cast<double>(Abs(xc - g.w2)) * kv, static_cast<double>(g.w));
    int64_t pn;
    // From tilt 8100 up a fixed quarter turn replaces the division by a cosine that nears 0.
    if (9000 - tn < 901) {
        pn = Wrap(xc > g.w2 ? p - 9000 : p + 9000, kTurn);
        tn = tn - c.Trunc(side);
    } else {
        const double a = static_cast<double>((w.ti0 + tn) / 2) * kPi / 18000;
        pn = Wrap(p + c.Trunc(c.FDiv(static_cast<double>(kh), std::cos(a)) * static_cast<double>(g.w2 - xc) /
                              static_cast<double>(g.w)),
                  kTurn);
        tn = tn - c.Trunc(side * std::sin(a / 4));
    }
    tn = Clamp(tn, 0, 9000);

    int64_t zn = w.z;
    if (g.r - g.l > 3 && g.b - g.t > 3) {
        zn = c.Trunc(w.z * g.Ratio(c));
        if (zn > w.z + 15)
            zn &= ~int64_t{15};
    }
    if (!c.failed && Abs(zn - w.z) >= 16) {
        // Swaps the offsets of the old zoom for those of the new: from z 100 to 400 the index goes
        // from 0 to 3, so tilt gains 35 before clamping. Pan offsets are divided by a cosine, and
        // near the pole a fixed angle keeps that divisor away from 0.
        tn = Clamp(tn - kMagTiltOffset[MagIndex(w.z)] + kMagTiltOffset[MagIndex(zn)], 0, 9000);
        const double a2 = 9000 - tn < 901 ? kPi * 0.05 : tn * kPi / 18000;
        const double ca = std::cos(a2);
        pn = Wrap(pn - c.Trunc(c.FDiv(static_cast<double>(kMagPanOffset[MagIndex(w.z)]), ca)) +
                      c.Trunc(c.FDiv(static_cast<double>(kMagPanOffset[MagIndex(zn)]), ca)),
                  kTurn);
    }

    w.pn = pn;
    w.tn = tn;
    w.zn = zn;
    if (Abs(zn - w.z0) >= 16)
        w.bits |= kAreaZoomZoom;
    if (Abs(pn - w.p0) >= 4)
        w.bits |= kAreaZoomPan;
    if (Abs(tn - w.ti0) >= 4)
        w.bits |= kAreaZoomTilt;
}

void Linear1595(const Geometry& g, Work& w, Calc& c) {
    int64_t tn = c.Div(g.dy * 458, g.h) + w.ti;
    if (tn > 1594)
        tn = 1595;
    if (tn < 506)
        tn = 505;
    int64_t pn = w.p;
    if (Abs(tn - 1595) >= 2) {
        const double denom = std::cos((tn - 505) * kPi / 196200) * static_cast<double>(g.w);
        pn = c.Trunc(c.FDiv(static_cast<double>((g.w2 - g.xc) * 151), denom) + static_cast<double>(w.p));
        // The pan scale runs from 173 to 1390 and one turn is 1217 units, so 1400 becomes 183.
        if (pn > 1390)
            pn -= 1217;
        else if (pn < 173)
            pn += 1217;
    }
    w.pn = pn;
    w.tn = tn;
    w.zn = w.z;
    if (Abs(pn - w.p0) >= 4)
        w.bits |= kAreaZoomPan;
    if (Abs(tn - w.ti0) >= 4)
        w.bits |= kAreaZoomTilt;
}

void Linear6300(const Geometry& g, Work& w, Calc& c) {
    constexpr int64_t kTurn = 131260;
    w.p = w.p % kTurn;
    w.ti = std::min<int64_t>(w.ti, 6300);
    w.p0 = w.p;
    w.ti0 = w.ti;
    const int64_t tn = Clamp(w.ti + c.Div(g.dy * 2448, g.h), 0, 6300);
    int64_t pn = w.p;
    if (Abs(tn - 6300) >= 2) {
        const double span = c.FDiv(static_cast<double>(g.w), std::cos(tn * kPi / 1134000));
        pn = (c.Trunc(c.FDiv(static_cast<double>((g.w2 - g.xc) * 17342), span) + static_cast<double>(w.p)) +
              kTurn) %
             kTurn;
    }
    w.pn = pn;
    w.tn = tn;
    w.zn = w.z;
    if (Abs(pn - w.p0) >= 4)
        w.bits |= kAreaZoomPan;
    if (Abs(tn - w.ti0) >= 4)
        w.bits |= kAreaZoomTilt;
}

void Grid(const Geometry& g, Work& w, Calc& c) {
    // The picture is 42 pan and 38 tilt steps across, so a target 240 right of the centre in 1920
    // gives 240 * 42 / 1920 = 5. Offsets below one step divide to 0, and a single step already
    // sets the bit.
    int64_t tn = c.Div(g.dy * 38, g.h) + w.ti;
    tn = tn <= 0 ? 0 : tn > 55 ? 56 : tn;
    int64_t pn = w.p + c.Div(g.dx * 42, g.w);
    pn = pn <= 0 ? 0 : pn > 86 ? 87 : pn;
    w.pn = pn;
    w.tn = tn;
    w.zn = w.z;
    if (pn != w.p0)
        w.bits |= kAreaZoomPan;
    if (tn != w.ti0)
        w.bits |= kAreaZoomTilt;
}

}  // namespace

// Gate for CalcAreaZoomPosition. The branch chain there ends in Grid, which of these types 168
// alone reaches, so a type added here without a branch of its own would be computed as a grid.
bool IsAreaZoomType(uint32_t type) {
    switch (type) {
        case 17:
        case 18:
        case 19:
        case 145:
        case 160:
        case 162:
        case 163:
        case 164:
        case 165:
        case 166:
        case 167:
        case 168:
        case 0x44000012:
        case 0x44100012:
        case 0x44200012:
        case 0x44500012:
        case 0x46100012:
        case 0x47000012:
        case 0x84000012:
        case 0x84100012:
        case 0x84200012:
        case 0x84500012:
        case 0x86100012:
        case 0x87000012:
        case 0x45100000:
        case 0x85100000:
        case 0x45200000:
        case 0x85200000:
        case 0x45500000:
            return true;
        default:
            return false;
    }
}

int32_t CalcAreaZoomPosition(uint32_t type, uint32_t subType, uint32_t zoomLimit, uint32_t qualityCode,
                             const AreaZoomRect& rect, AreaZoomPosition* position) {
    if (!IsAreaZoomType(type) || position == nullptr)
        return 0;
    // Refusing negative input keeps the % reductions in SphericalFixed and Linear6300 from giving
    // negative remainders.
    if (position->pan < 0 || position->tilt < 0 || position->zoom < 0)
        return 0;
    Work w{position->pan, position->tilt, position->zoom, position->pan, position->tilt, position->zoom};
    const Geometry g(rect);
    Calc c;
    SphereConstants sphere{};
    if (SphereConstantsOf(type, sphere)) {
        Spherical(sphere, zoomLimit, g, w, c);
    } else if (type >= 162 && type <= 167) {
        SphericalFixed(g, w, c);
    } else if (type == 0x45100000 || type == 0x85100000 || type == 0x45200000 || type == 0x85200000) {
        CentiDegree(zoomLimit, g, w, c);
    } else if (type == 0x45500000) {
        DeciDegree(zoomLimit, g, w, c);
    } else if (type == 17 || type == 145) {
        // A code outside 1 to 7 counts as 4, for which WideTableCode is true.
        const uint32_t quality = qualityCode >= 1 && qualityCode <= 7 ? qualityCode : 4;
        if (subType == 4 || subType == 5 || subType == 7)
            MagnificationTable(g, w, c);
        else
            FovTable(quality, g, w, c);
    } else if (type == 18 || type == 19) {
        Linear1595(g, w, c);
    } else if (type == 160) {
        Linear6300(g, w, c);
    } else {
        Grid(g, w, c);
    }
    // The flag has to be tested as well as the bits, since a geometry function may have set bits
    // from the zeros that Calc returned.
    if (c.failed || w.bits == 0)
        return 0;
    // A field whose bit is clear keeps its (possibly reduced) input value.
    const int64_t pan = (w.bits & kAreaZoomPan) ? w.pn : w.p0;
    const int64_t tilt = (w.bits & kAreaZoomTilt) ? w.tn : w.ti0;
    const int64_t zoom = (w.bits & kAreaZoomZoom) ? w.zn : w.z0;
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // A geometry can end outside this range, for instance at a negative tilt in CentiDegree. The
    // whole result is refused then, and `position` keeps its old content.
    if (pan < 0 || tilt < 0 || zoom < 0 || pan > kMax || tilt > kMax || zoom > kMax)
        return 0;
    position->pan = static_cast<int32_t>(pan);
    position->tilt = static_cast<int32_t>(tilt);
    position->zoom = static_cast<int32_t>(zoom);
    position->changes = w.bits;
    return w.bits;
}

}  // namespace ServerMan
