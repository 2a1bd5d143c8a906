#include "platform/Registry.h"

// The program's own store does not model access rights; the browser check asks for full access,
// as the program always has.
const Registry::Access Registry::BrowserCheckAccess = Registry::Access::KeyAllAccess;

std::unique_ptr<Registry> nativeRegistry()
{
    return nullptr;
}
