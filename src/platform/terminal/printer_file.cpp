/*
 * Picks the default print file: beside the data if that can be written, otherwise in the user's
 * state directory. The choice rests on access checks and does not create the print file itself.
 * Only the fallback creates directories, and their errors go unreported here.
 */
#include "platform/terminal/printer_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvelt {

namespace {

// Appending needs a writable file, or a directory that takes a new one.
bool CanPrintTo(const std::string& path) {
  if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  return access(dir.c_str(), W_OK) == 0;
}

// mkdir -p, private to the user as state directories are.
void MakeDirectories(const std::string& path) {
  // Starts at 1 to skip the leading slash: "/a/b" makes "/a" here and "/a/b" after the loop.
  // Directories that already exist just make mkdir fail harmlessly.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
  }
  mkdir(path.c_str(), 0700);
}

}  // namespace

std::string DefaultPrinterFile(const std::string& baseName) {
  const std::string beside = baseName + ".PRN";
  if (CanPrintTo(beside)) return beside;
  std::string state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    state = std::string(home) + "/.local/state";
  } else {
    return beside;
  }
  state += "/orvelt";
  MakeDirectories(state);
  return state + "/ORVELT.PRN";
}

}  // namespace orvelt
