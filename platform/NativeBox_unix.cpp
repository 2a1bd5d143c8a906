#include "platform/NativeBox.h"

bool showSystemErrorBox(const QString &, const QString &, QWidget *)
{
    return false; // Qt's box is the desktop's standard one here
}
