/*
 * Converts between sRGB and hue, chroma and tone, and builds palettes and whole colour schemes on
 * top of that. The forward path undoes the sRGB curve, goes through XYZ to CAM16 for hue and
 * chroma, and takes tone from the luminance. The way back has no closed form for a given tone, so
 * Hct::from bisects for the CAM16 lightness that gives the right luminance and, when the colour
 * falls outside sRGB, bisects again for the chroma. Linear RGB and XYZ values run from 0 to 100
 * throughout, and both directions must use the same viewing conditions.
 */
#include "shell/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// Each row sums to the matching white coordinate divided by 100, so full red, green and blue give
// kWhite. The middle row alone gives luminance.
constexpr Mat3 kSrgbToXyz{
    {{0.41233895, 0.35762064, 0.18051042}, {0.2126, 0.7152, 0.0722}, {0.01932141, 0.11916382, 0.95034478}}};
// Inverse of kSrgbToXyz; the two have to be changed together. The cone matrices below form a pair
// in the same way.
constexpr Mat3 kXyzToSrgb{{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                           {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                           {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
constexpr Mat3 kXyzToCone{
    {{0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}}};
constexpr Mat3 kConeToXyz{{{1.8620678, -1.0112547, 0.14918678},
                           {0.38752654, 0.62144744, -0.00897398},
                           {-0.01584150, -0.03412294, 1.0499644}}};
constexpr Vec3 kWhite{95.047, 100.0, 108.883};

Vec3 mul(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Channel 10 is 0.0392 of full scale, which lies on the straight part, and gives about 0.30;
// channel 255 gives 100.
double linearized(int channel) {
    const double c = channel / 255.0;
    return (c <= 0.040449936 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4)) * 100.0;
}

// Negative input takes the straight branch, so pow never sees it, and the clamp then brings it to
// 0. Values slightly above 100 end at 255.
int delinearized(double linear) {
    const double n = linear / 100.0;
    const double c = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(c * 255.0)), 0, 255);
}

// L* 50 gives (66 / 116) cubed, about 0.184, so a luminance of 18.4. Up to L* 8 the straight line
// applies instead of the cube.
double yFromLstar(double lstar) {
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return (ft3 > 216.0 / 24389.0 ? ft3 : lstar * 27.0 / 24389.0) * 100.0;
}

// Inverse of yFromLstar. Both branches give 8 at the threshold, so the curve has no jump there.
double lstarFromY(double y) {
    const double yn = y / 100.0;
    return yn <= 216.0 / 24389.0 ? yn * 24389.0 / 27.0 : 116.0 * std::cbrt(yn) - 16.0;
}

double signum(double v) { return v < 0 ? -1.0 : (v > 0 ? 1.0 : 0.0); }

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Standard viewing conditions: D65 white, a mid-grey background (L* 50), average surround.
struct Viewing {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;

    Viewing() {
        // Comes to about 11.7 with the background at L* 50.
        const double adaptingLuminance = 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0;
        const double surround = 2.0;
        const Vec3 cone = mul(kXyzToCone, kWhite);
        // A surround of 2 gives f = 1, and from it c = 0.69 and nc = 1.
        const double f = 0.8 + surround / 10.0;
        c = 0.59 + (0.69 - 0.59) * (f - 0.9) * 10.0;
        // The degree of adaptation to the white, about 0.85 here. At 1 each cone channel would be
        // scaled so that white reaches 100; at 0 the channels would stay as they are.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        nc = f;
        for (int i = 0; i < 3; ++i) rgbD[i] = d * (100.0 / cone[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        // About 0.39 for these conditions; k4 is so small that the cube root term supplies nearly
        // all of it.
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        n = yFromLstar(50.0) / kWhite[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 adapted;
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(fl * rgbD[i] * cone[i] / 100.0, 0.42);
            adapted[i] = 400.0 * factor / (factor + 27.13);
        }
        // The response of white, which needs rgbD, fl and nbb to be set first. Lightness is
        // measured against it, so white comes out at J = 100.
        aw = (2.0 * adapted[0] + adapted[1] + 0.05 * adapted[2]) * nbb;
        fLRoot = std::pow(fl, 0.25);
    }
};

const Viewing& viewing() {
    // Built on the first call and shared from then on, since nothing in it depends on the colour
    // being converted.
    static const Viewing v;
    return v;
}

struct Cam {
    double hue, chroma, j;
};

Cam camFromXyz(const Vec3& xyz) {
    const Viewing& vc = viewing();
    const Vec3 cone = mul(kXyzToCone, xyz);
    Vec3 a;
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * cone[i];
        // The power is taken of the magnitude and the sign put back afterwards, because a
        // fractional power of a negative number is not a number.
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        a[i] = signum(d) * 400.0 * af / (af + 27.13);
    }
    // ra and rb are the red-green and yellow-blue components: their angle is the hue and their
    // length feeds the chroma.
    const double ra = (11.0 * a[0] - 12.0 * a[1] + a[2]) / 11.0;
    const double rb = (a[0] + a[1] - 2.0 * a[2]) / 9.0;
    const double u = (20.0 * a[0] + 20.0 * a[1] + 21.0 * a[2]) / 20.0;
    const double p2 = (40.0 * a[0] + 20.0 * a[1] + a[2]) / 20.0;
    double hue = std::atan2(rb, ra) * 180.0 / std::numbers::pi;
    // atan2 gives -180 to 180 degrees; this moves the hue into 0 up to but not including 360.
    if (hue < 0) hue += 360.0;
    if (hue >= 360.0) hue -= 360.0;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(radians(huePrime) + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(ra, rb) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    return {hue, alpha * std::sqrt(j / 100.0), j};
}

// Linear sRGB (0..100 per channel, unclamped) of a CAM16 colour.
Vec3 linearRgbFromCam(double j, double chroma, double hue) {
    const Viewing& vc = viewing();
    // Black has J = 0 and would divide by zero. With alpha at 0, t and gamma become 0 as well and
    // the result is a neutral colour.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double h = radians(hue);
    const double eHue = 0.25 * (std::cos(h + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(h);
    const double hCos = std::cos(h);
    // Solves the forward formula for the length of the (a, b) vector, given its direction h and
    // the value t.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // Inverts the three sums of camFromXyz, turning p2, a and b back into the adapted cone
    // responses.
    const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                       (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 cone;
    for (int i = 0; i < 3; ++i) {
        // Undoes the 400 x / (x + 27.13) compression. For a response beyond 400 the quotient turns
        // negative, and max keeps pow from receiving that.
        const double base = std::max(0.0, 27.13 * std::abs(adapted[i]) / (400.0 - std::abs(adapted[i])));
        cone[i] = signum(adapted[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
    }
    return mul(kXyzToSrgb, mul(kConeToXyz, cone));
}

double luminance(const Vec3& linearRgb) { return mul(kSrgbToXyz, linearRgb)[1]; }

bool inGamut(const Vec3& linearRgb) {
    // Tolerates the small errors of the bisection. A channel at -0.01 comes to about a third of a
    // step below zero, which delinearized rounds to 0.
    constexpr double slack = 0.01;
    return std::all_of(linearRgb.begin(), linearRgb.end(),
                       [](double c) { return c >= -slack && c <= 100.0 + slack; });
}

// The lightness J at which a colour of this hue and chroma reaches the luminance y.
// Luminance grows with J, so a bisection finds it.
double solveJ(double chroma, double hue, double y) {
    double lo = 0.0;
    double hi = 100.0;
    for (int i = 0; i < 28; ++i) {  // J to within 4e-7, far below one sRGB step
        const double mid = (lo + hi) / 2.0;
        // The luminance comes from unclamped channels; clamped ones would bend the curve for
        // colours outside sRGB and spoil the search.
        if (luminance(linearRgbFromCam(mid, chroma, hue)) < y)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

QRgb rgbFromLinear(const Vec3& linear) {
    return qRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

// Equal channels have the luminance of the one linear value, so a grey needs no search.
QRgb greyOfLstar(double lstar) {
    const int c = delinearized(yFromLstar(lstar));
    return qRgb(c, c, c);
}

}  // namespace

double lstarOfRgb(QRgb argb) {
    const Vec3 linear{linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    return lstarFromY(luminance(linear));
}

// Tone is L* and not the J from CAM16. Alpha has no influence, and the stored colour is made
// opaque.
Hct Hct::fromRgb(QRgb argb) {
    const Vec3 linear{linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    const Cam cam = camFromXyz(mul(kSrgbToXyz, linear));
    Hct hct;
    hct.hue_ = cam.hue;
    hct.chroma_ = cam.chroma;
    hct.tone_ = lstarFromY(luminance(linear));
    hct.rgb_ = argb | 0xFF000000u;
    return hct;
}

Hct Hct::from(double hue, double chroma, double tone) {
    // Two steps, because fmod keeps the sign: -30 becomes 330, and 390 becomes 30.
    hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    QRgb rgb;
    // At either end of the scale one colour is left, whatever the hue and chroma, so the search is
    // skipped.
    if (tone <= 0.0001) {
        rgb = qRgb(0, 0, 0);
    } else if (tone >= 99.9999) {
        rgb = qRgb(255, 255, 255);
    } else if (chroma < 0.0001) {
        rgb = greyOfLstar(tone);
    } else {
        const double y = yFromLstar(tone);
        // Solves J afresh for each chroma tried, which is what holds the tone steady while the
        // chroma shrinks.
        auto attempt = [&](double c) { return linearRgbFromCam(solveJ(c, hue, y), c, hue); };
        Vec3 best = attempt(chroma);
        if (!inGamut(best)) {
            // Out of sRGB at this tone: keep the hue and tone, give up as little chroma
            // as needed.
            double lo = 0.0;
            // lo stays at a chroma that fits and hi at one that does not. Starting best at chroma
            // 0 gives a usable colour even if no candidate fits.
            double hi = chroma;
            best = attempt(0.0);
            for (int i = 0; i < 16; ++i) {  // chroma to within 0.002 of the gamut edge
                const double mid = (lo + hi) / 2.0;
                const Vec3 candidate = attempt(mid);
                if (inGamut(candidate)) {
                    lo = mid;
                    best = candidate;
                } else {
                    hi = mid;
                }
            }
        }
        rgb = rgbFromLinear(best);
    }
    // Measures the rounded 8-bit colour again, so the returned hue, chroma and tone describe the
    // colour really obtained and can differ from those requested.
    return fromRgb(rgb);
}

// Keeps the seed's own chroma, with no minimum as TonalScheme sets for its primary palette.
TonalPalette TonalPalette::fromSeed(QRgb seed) {
    const Hct hct = Hct::fromRgb(seed);
    return TonalPalette(hct.hue(), hct.chroma());
}

// Nothing is cached: each call runs the full search in Hct::from.
QRgb TonalPalette::tone(double tone) const { return Hct::from(hue_, chroma_, tone).rgb(); }

TonalScheme TonalScheme::fromSeed(QRgb seed, bool dark) {
    const Hct hct = Hct::fromRgb(seed);
    // A seed with chroma 20 is raised to 48, while one with 80 keeps it, so a dull seed still
    // yields a visible accent.
    const TonalPalette a1(hct.hue(), std::max(48.0, hct.chroma()));
    const TonalPalette a2(hct.hue(), 16.0);
    // The sum may pass 360; Hct::from wraps it, so a seed hue of 330 gives 30.
    const TonalPalette a3(hct.hue() + 60.0, 24.0);
    const TonalPalette n1(hct.hue(), 4.0);
    const TonalPalette n2(hct.hue(), 8.0);
    // Independent of the seed, so errors look the same in every scheme.
    const TonalPalette err(25.0, 84.0);
    TonalScheme s{};
    if (!dark) {
        // Each role and its "on" partner lie far apart in tone, 40 against 100 or 90 against 10,
        // which keeps text readable on its background.
        s.primary = a1.tone(40);
        s.onPrimary = a1.tone(100);
        s.primaryContainer = a1.tone(90);
        s.onPrimaryContainer = a1.tone(10);
        s.secondary = a2.tone(40);
        s.onSecondary = a2.tone(100);
        s.secondaryContainer = a2.tone(90);
        s.onSecondaryContainer = a2.tone(10);
        s.tertiary = a3.tone(40);
        s.onTertiary = a3.tone(100);
        s.tertiaryContainer = a3.tone(90);
        s.onTertiaryContainer = a3.tone(10);
        s.error = err.tone(40);
        s.onError = err.tone(100);
        s.errorContainer = err.tone(90);
        s.onErrorContainer = err.tone(10);
        s.surface = n1.tone(99);
        s.onSurface = n1.tone(10);
        s.surfaceVariant = n2.tone(90);
        s.onSurfaceVariant = n2.tone(30);
        s.outline = n2.tone(50);
        s.outlineVariant = n2.tone(80);
        s.inverseSurface = n1.tone(20);
        s.onInverseSurface = n1.tone(95);
        s.inversePrimary = a1.tone(80);
    } else {
        // The accents move from tone 40 to 80 and their containers from 90 to 30, so they stand
        // out from a dark surface.
        s.primary = a1.tone(80);
        s.onPrimary = a1.tone(20);
        s.primaryContainer = a1.tone(30);
        s.onPrimaryContainer = a1.tone(90);
        s.secondary = a2.tone(80);
        s.onSecondary = a2.tone(20);
        s.secondaryContainer = a2.tone(30);
        s.onSecondaryContainer = a2.tone(90);
        s.tertiary = a3.tone(80);
        s.onTertiary = a3.tone(20);
        s.tertiaryContainer = a3.tone(30);
        s.onTertiaryContainer = a3.tone(90);
        s.error = err.tone(80);
        s.onError = err.tone(20);
        s.errorContainer = err.tone(30);
        s.onErrorContainer = err.tone(80);
        s.surface = n1.tone(10);
        s.onSurface = n1.tone(90);
        s.surfaceVariant = n2.tone(30);
        s.onSurfaceVariant = n2.tone(80);
        s.outline = n2.tone(60);
        s.outlineVariant = n2.tone(30);
        s.inverseSurface = n1.tone(90);
        s.onInverseSurface = n1.tone(20);
        // Uses the primary tone of the light scheme, just as the light branch uses 80, the primary
        // tone of this one.
        s.inversePrimary = a1.tone(40);
    }
    // Tone 0 is plain black for every palette, so both brightnesses share these two.
    s.shadow = n1.tone(0);
    s.scrim = n1.tone(0);
    return s;
}
