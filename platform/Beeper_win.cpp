#include "platform/Beeper.h"

#include <windows.h>

void SystemBeeper::warningBeep()
{
    // The sound the system plays for warnings; it plays without blocking.
    ::MessageBeep(MB_ICONWARNING);
}
