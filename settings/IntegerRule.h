#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reads a setting's text as a 32-bit integer, or gives defaultValue when it is not one.
// Accepted: leading spaces, then an optional sign and decimal digits, or "$" (also written "0x"
// or "0X") and up to 32 bits of hexadecimal digits, taken as a bit pattern ("$FFFFFFFF" is -1).
// The digits must run to the end of the text.
qint32 integerOrDefault(const QByteArray &text, qint32 defaultValue);
