#include "platform/SystemError.h"

std::optional<QString> nativeErrorText(int)
{
    return std::nullopt; // every code is an errno value
}
