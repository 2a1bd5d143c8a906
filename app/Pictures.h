#pragma once

// Registers the pictures (":/pictures/...") once. They live in a static library, whose resources
// the linker would otherwise leave out.
void registerPictures();

class QIcon;

// The program's icon, in its 16 x 16 and 32 x 32 images.
QIcon programIcon();
