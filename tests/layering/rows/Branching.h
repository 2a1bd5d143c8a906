#pragma once

// A header that branches on the system outside platform/: the layer check must refuse it.
#ifdef Q_OS_WIN
inline constexpr char Separator = '\\';
#else
inline constexpr char Separator = '/';
#endif
