#pragma once

#include <QGuiApplication>

// The hourglass while a creation handler or a long command runs, restored however it ends.
class CursorGuard
{
public:
    CursorGuard() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorGuard() { QGuiApplication::restoreOverrideCursor(); }
    CursorGuard(const CursorGuard &) = delete;
    CursorGuard &operator=(const CursorGuard &) = delete;
};
