/*
 * Builds the font from an ordered list of families, of which Qt uses the first it finds.
 */
#include "app/WindowFont.h"

#include <QFont>
#include <QStringList>

QFont msSansSerif(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Tahoma"), QStringLiteral("Segoe UI"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // Pixels, not points, so the screen's DPI setting does not alter the height.
    font.setPixelSize(pixelSize);
    return font;
}
