#include "platform/NativeBox.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <windows.h>

bool showSystemErrorBox(const QString &caption, const QString &text, QWidget *owner)
{
    // Only on Windows' own window system: off screen (the tests) there is no window to own it.
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return false;
    const HWND window =
        owner && owner->window()->isVisible() ? reinterpret_cast<HWND>(owner->window()->winId())
                                              : nullptr;
    ::MessageBoxW(window, reinterpret_cast<const wchar_t *>(text.utf16()),
                  reinterpret_cast<const wchar_t *>(caption.utf16()),
                  MB_OK | MB_ICONERROR | (window ? 0 : MB_TASKMODAL));
    return true;
}
