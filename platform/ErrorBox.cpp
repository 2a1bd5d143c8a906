/*
 * Turns an exception into display text, testing the specific types before falling back to decoding
 * what().
 */
#include "platform/ErrorBox.h"

QString exceptionMessage(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("Out of memory");
    return QString::fromLocal8Bit(e.what());
}
