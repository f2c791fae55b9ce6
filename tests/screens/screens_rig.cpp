/*
 * Helpers that pick rows, snapshots and beep counts out of a rig's run, giving an empty string or
 * -1 for what isn't there.
 */
#include "screens_rig.h"

#include <sstream>

namespace orvelt::testing {

std::string SnapshotRow(const std::string& snap, int row) {
  std::istringstream in(snap);
  std::string line;
  std::getline(in, line);  // the header
  for (int r = 1; r <= row && std::getline(in, line); ++r) {
    if (r == row) return line;
  }
  return {};
}

std::string Snap(const ScreensRig& rig, std::size_t i) {
  return i < rig.platform.Snapshots().size() ? rig.platform.Snapshots()[i] : std::string();
}

int RunMain(ScreensRig& rig) {
  return rig.Run([&] { rig.screens.mainMenu.RunMainLoop(); });
}

int SnapshotBeeps(const std::string& snap) {
  const auto at = snap.find("beeps=");
  // stoi stops at the first character after the digits, so the rest of the snapshot does no harm.
  return at == std::string::npos ? -1 : std::stoi(snap.substr(at + 6));
}

}  // namespace orvelt::testing
