/*
 * Sounds the warning as Qt's general beep, which takes no severity.
 */
#include "platform/Beeper.h"

#include <QApplication>

void SystemBeeper::warningBeep()
{
    QApplication::beep();
}
