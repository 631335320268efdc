#pragma once

class QColor;

// The contrast a text needs with its background to read well: WCAG 2, level AA, normal text.
inline constexpr double MinimumTextContrast = 4.5;

// WCAG 2 relative luminance of an sRGB colour, from 0 (black) to 1 (white).
double relativeLuminance(const QColor &colour);

// WCAG 2 contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double contrastRatio(const QColor &first, const QColor &second);

// The preferred text colour where it reads well on the background; otherwise whichever of the two
// reads better.
QColor readableTextColour(const QColor &background, const QColor &preferred, const QColor &alternative);
