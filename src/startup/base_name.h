// The base name from which the data file set is named.
#pragma once

#include <string>

#include "platform/platform.h"

namespace orvelt {

// From the program's own path on DOS 3 and later, else from the command
// line still on the screen. Called before the first mode set.
std::string FindBaseName(Platform& platform);
// The same for a program at path on DOS 3 and later: beside it, capitalised,
// or the installed share/orvelt.
std::string BaseNameOfProgram(const std::string& path);

// --data PATH: a directory holds the data file set as PATH/ORVELT; any
// other PATH is a base name.
std::string BaseNameFromDataPath(const std::string& path);

// The user settings file of a base name: beside the data, or, when the
// data's directory cannot be written, $XDG_CONFIG_HOME/orvelt/ (default
// ~/.config/orvelt/), made when missing.
std::string UserSettingsFileName(const std::string& baseName);
// The settings file beside the data, wherever the settings are kept.
inline std::string UserSettingsBesideData(const std::string& baseName) { return baseName + ".USR"; }

}  // namespace orvelt
