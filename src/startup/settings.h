// The user settings: the 288-byte record that outlives a run, loaded and
// clamped at start and written back at the end.
#pragma once

#include <string>

#include "core/fatal.h"
#include "platform/platform.h"
#include "platform/user_settings.h"
#include "startup/base_name.h"

namespace orvelt {

class Settings {
 public:
  explicit Settings(Fatal& fatal) : fatal_(fatal) {}

  // Start step: all 288 bytes zero, nothing loaded.
  void Start();
  // The data file set is named from it; fixed once found.
  void SetBaseName(std::string baseName) { baseName_ = std::move(baseName); }
  const std::string& BaseName() const { return baseName_; }
  std::string FileName() const { return UserSettingsFileName(baseName_); }

  // Reads the settings file, or while the user has none of their own yet
  // in the configuration directory, the one beside the data. Temporaries
  // of saves that were killed, older than a minute, are removed first.
  void LoadUserSettings(bool monochromeDisplay);
  // Writes the record whole or not at all; an unwritable place is not
  // reported. Does nothing until a load has finished, so that an early end
  // never writes zeros over the user's file.
  void SaveUserSettings();
  bool Loaded() const { return loaded_; }

  UserSettings& Record() { return record_; }
  const UserSettings& Record() const { return record_; }

 private:
  static constexpr std::size_t kTemporarySuffix = 6;  // mkstemp's XXXXXX
  static constexpr int kStaleAfterSeconds = 60;
  static void RemoveStaleTemporaries(const std::string& place);

  Fatal& fatal_;
  UserSettings record_;
  std::string baseName_;
  std::uint8_t chosenScheme_ = 1;  // as loaded, before a monochrome display forced 4
  bool loaded_ = false;
};

}  // namespace orvelt
