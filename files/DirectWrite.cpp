/*
 * Finishes a write made straight to the target: flush, then close, with no rename.
 */
#include "files/DirectWrite.h"

void DirectWrite::commit()
{
    flush();
    close();
}
