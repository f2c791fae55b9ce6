#include "startup/base_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace orvelt {

namespace {

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool CanOpen(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// Reads the character at a screen memory offset through the cursor, the
// way the BIOS offers it; the cursor is put back afterwards.
std::uint8_t ReadScreenChar(Platform& platform, int offset) {
  int column = platform.CursorColumn();
  int row = platform.CursorRow();
  platform.SetCursorPos((offset % 160) / 2 + 1, offset / 160 + 1);
  std::uint8_t c = static_cast<std::uint8_t>(platform.ReadCharAttrAtCursor() & 0xFF);
  platform.SetCursorPos(column, row);
  return c;
}

std::string NameFromScreen(Platform& platform) {
  int pos = (platform.CursorRow() - 1) * 160;
  while (pos > 160 && ReadScreenChar(platform, pos) != '>') pos -= 2;
  std::string name;
  if (ReadScreenChar(platform, pos) == '>') {
    for (int at = pos + 2; at < static_cast<int>(kTextScreenBytes); at += 2) {
      std::uint8_t c = ReadScreenChar(platform, at);
      if (c == ' ') break;
      name += static_cast<char>(std::toupper(c));
    }
  } else {
    name = "ORVELT";
  }
  if (!CanOpen(name + ".EXE")) name = "ORVELT";
  return name;
}

// build/orvelt finds build/ORVELT.DAT: the capitalised file name serves all
// three files when only it has a database beside it.
std::string PreferCapitalised(const std::string& base) {
  if (FileExists(base + ".DAT")) return base;
  std::size_t slash = base.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string upper = base;
  for (std::size_t i = start; i < upper.size(); ++i) {
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
  }
  if (upper != base && FileExists(upper + ".DAT")) return upper;
  return base;
}

// An installed program (PREFIX/bin/orvelt) keeps its data in
// PREFIX/share/orvelt; used only when no data lies beside the program.
std::string PreferInstalled(const std::string& programPath, const std::string& base) {
  if (FileExists(base + ".DAT")) return base;
  const std::size_t slash = programPath.rfind('/');
  if (slash == std::string::npos) return base;
  const std::string installed = programPath.substr(0, slash) + "/../share/orvelt/ORVELT";
  return FileExists(installed + ".DAT") ? installed : base;
}

}  // namespace

std::string FindBaseName(Platform& platform) {
  int major = platform.DosVersion() & 0xFF;
  if (major < 3) return NameFromScreen(platform);
  return BaseNameOfProgram(platform.ProgramPath());
}

std::string BaseNameOfProgram(const std::string& path) {
  // The whole path serves for file names; messages cut it where they must.
  std::size_t exe = path.find(".EXE");
  std::string base = exe == std::string::npos ? path : path.substr(0, exe);
  return PreferInstalled(path, PreferCapitalised(base));
}

std::string UserSettingsFileName(const std::string& baseName) {
  const std::string beside = UserSettingsBesideData(baseName);
  const std::size_t slash = baseName.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : baseName.substr(0, slash);
  // A data directory the user may not write (an installed share/orvelt)
  // keeps the settings in the user's configuration directory instead; the
  // settings are saved through a new file in the directory, so a writable
  // settings file alone does not do.
  if (access(dir.c_str(), W_OK) == 0) return beside;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    config = std::string(home) + "/.config";
  } else {
    return beside;
  }
  mkdir(config.c_str(), 0700);
  config += "/orvelt";
  mkdir(config.c_str(), 0700);
  return config + "/" + baseName.substr(slash == std::string::npos ? 0 : slash + 1) + ".USR";
}

std::string BaseNameFromDataPath(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::string dir = path;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir == "/" ? "/ORVELT" : dir + "/ORVELT";
  }
  return path;
}

}  // namespace orvelt
