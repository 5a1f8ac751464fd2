#pragma once

// Perceptual colour model used to derive tonal palettes from one seed colour: hue and
// chroma come from the CAM16 appearance model, tone is CIE L*. A colour kept at one hue
// and chroma but walked through tones 0..100 gives a palette whose steps look evenly
// spaced, which is what a generated colour scheme needs.

#include <QColor>
#include <QRgb>

class Hct {
public:
    static Hct fromRgb(QRgb argb);
    // The sRGB colour closest to the requested hue, chroma and tone. Tone is met exactly
    // (to rounding); chroma is reduced when the requested one lies outside sRGB.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }
    QRgb rgb() const { return rgb_; }

private:
    double hue_ = 0;
    double chroma_ = 0;
    double tone_ = 0;
    QRgb rgb_ = 0xFF000000;
};

class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
    static TonalPalette fromSeed(QRgb seed);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    QRgb tone(double tone) const;

private:
    double hue_ = 0;
    double chroma_ = 0;
};

// The generated roles of a tonal colour scheme for one seed and brightness.
struct TonalScheme {
    QRgb primary, onPrimary, primaryContainer, onPrimaryContainer;
    QRgb secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QRgb tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QRgb error, onError, errorContainer, onErrorContainer;
    QRgb surface, onSurface, surfaceVariant, onSurfaceVariant;
    QRgb outline, outlineVariant;
    QRgb inverseSurface, onInverseSurface, inversePrimary;
    QRgb shadow, scrim;

    static TonalScheme fromSeed(QRgb seed, bool dark);
};

// CIE L* of a colour (0 black .. 100 white).
double lstarOfRgb(QRgb argb);
