#pragma once

#include <QByteArray>

// The folder where the user's programs keep their configuration: $XDG_CONFIG_HOME, or ~/.config
// when that is unset, empty or relative. The folder's bytes as the environment gives them, also
// those that are no UTF-8.
QByteArray userConfigFolder();
