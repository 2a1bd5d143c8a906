/*
 * Keeps one descriptor account for the whole process.
 */
#include "digest/DescriptorAccount.h"

DescriptorAccount &DescriptorAccount::process()
{
    // Constructed once, even when several threads call first together.
    static DescriptorAccount account;
    return account;
}
