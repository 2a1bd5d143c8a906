#pragma once

// Registers the pictures (":/pictures/...") once. They live in a static library, whose resources
// the linker would otherwise leave out.
void registerPictures();
