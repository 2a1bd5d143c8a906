#pragma once

class QFont;

// The windows' face, "MS Sans Serif", at a height of pixelSize pixels. Where that face of old
// Windows is missing, the nearest sans faces stand in for it: left to itself, Qt on Windows falls
// back to the system's first face, which may be a serif one, whatever the style hint.
QFont msSansSerif(int pixelSize);
