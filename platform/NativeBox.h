#pragma once

class QString;
class QWidget;

// Shows text in the system's own message box (caption, error icon, OK) when the program runs on
// a platform that has one; false when it does not, so that the caller shows its own.
bool showSystemErrorBox(const QString &caption, const QString &text, QWidget *owner);
