#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>

// Contrast measured in a picture of the screen, as the Web Content Accessibility Guidelines
// define it: (L1 + 0.05) / (L2 + 0.05) of the relative luminances of the lighter and the darker
// colour. 4.5 is what text needs.

inline double relativeLuminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a piece of text shows in area of picture: its ground is the area's most frequent colour,
// its ink the pixel that stands out from the ground the most (the full colour of a glyph's
// stroke, where edges are blended).
struct TextPixels
{
    QRgb ground = 0;
    QRgb ink = 0;
    double contrast() const { return contrastRatio(ground, ink); }
};

inline TextPixels textPixels(const QImage &picture, const QRect &area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) & 0xffffff];
    TextPixels text;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            text.ground = it.key();
        }
    }
    text.ink = text.ground;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (contrastRatio(it.key(), text.ground) > text.contrast())
            text.ink = it.key();
    return text;
}

// "WHAT: #ink on #ground, N.NN:1", for a failing check.
inline QString contrastReport(const QString &what, const TextPixels &text)
{
    return QStringLiteral("%1: %2 on %3, %4:1")
        .arg(what, QColor(text.ink).name(), QColor(text.ground).name())
        .arg(text.contrast(), 0, 'f', 2);
}
