#pragma once

// Registers the pictures (":/pictures/...") once. They live in a static library, whose resources
// the linker would otherwise leave out.
void registerPictures();

class QIcon;

// The program's icon, in its images of 16 to 256 pixels.
QIcon programIcon();
