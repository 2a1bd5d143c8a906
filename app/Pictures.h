#pragma once

// Registers the pictures (":/pictures/...") once. They live in a static library, whose resources
// the linker would otherwise leave out.
void registerPictures();

class QIcon;

// The program's icon, in its images of 16 to 256 pixels.
QIcon programIcon();

class QString;

// A picture's icon: pictures/NAME.xpm and, for screens of two device pixels to a pixel,
// pictures/NAME@2x.xpm, the picture drawn at twice its size.
QIcon pictureIcon(const QString &name);
