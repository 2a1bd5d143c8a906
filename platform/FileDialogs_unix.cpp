/*
 * The chooser starts without a parent window; setOwner can supply one.
 */
#include "platform/FileDialogs.h"

std::unique_ptr<FileChooser> systemFileChooser(FileSystem &fs)
{
    return std::make_unique<QtFileChooser>(nullptr, fs);
}
