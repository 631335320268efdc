/*
 * Computes WCAG 2 contrast from sRGB colours: linearChannel undoes the sRGB curve per channel,
 * relativeLuminance weights the channels, and readableTextColour picks a text colour by the ratio.
 */
#include "textcontrast.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

double linearChannel(double value)
{
    constexpr double LinearLimit = 0.04045;
    constexpr double LinearSlope = 12.92;
    constexpr double Offset = 0.055;
    constexpr double Gamma = 2.4;
    return value <= LinearLimit ? value / LinearSlope : std::pow((value + Offset) / (1 + Offset), Gamma);
}

} // namespace

double relativeLuminance(const QColor &colour)
{
    constexpr double RedWeight = 0.2126;
    constexpr double GreenWeight = 0.7152;
    constexpr double BlueWeight = 0.0722;
    const QColor rgb = colour.toRgb();
    return RedWeight * linearChannel(rgb.redF()) + GreenWeight * linearChannel(rgb.greenF())
        + BlueWeight * linearChannel(rgb.blueF());
}

double contrastRatio(const QColor &first, const QColor &second)
{
    // The offset stands for the light that a screen reflects.
    constexpr double Flare = 0.05;
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Argument order does not matter, as the lighter colour always goes on top, so the result is
    // at least 1; white on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + Flare) / (std::min(a, b) + Flare);
}

QColor readableTextColour(const QColor &background, const QColor &preferred, const QColor &alternative)
{
    const double preferredContrast = contrastRatio(preferred, background);
    // A preferred colour below the minimum is still kept where the alternative does no better.
    if (preferredContrast >= MinimumTextContrast || preferredContrast >= contrastRatio(alternative, background))
        return preferred;
    return alternative;
}
