// The text-mode user interface: one object holding its modules and their
// shared flags. Program owns one and starts its parts in the module start
// order (mouse, video, then lists/windows and keyboard).
#pragma once

#include "core/fatal.h"
#include "dbengine/text_source.h"
#include "platform/platform.h"
#include "platform/user_settings.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"
#include "ui/screen.h"
#include "ui/status_lines.h"
#include "ui/ui_state.h"
#include "ui/windows.h"

namespace orvelt {

class Ui {
 public:
  Ui(Platform& platformIn, Fatal& fatalIn, UserSettings& settingsIn, TextSource& textsIn)
      : platform(platformIn), fatal(fatalIn), settings(settingsIn), texts(textsIn) {}
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  Platform& platform;
  Fatal& fatal;
  UserSettings& settings;
  TextSource& texts;

  UiState state;
  UiHooks hooks;
  Mouse mouse{*this};
  Screen screen{*this};
  Keyboard keyboard{*this};
  Windows windows{*this};
  StatusLines status{*this};
  FieldEntry field{*this};
};

}  // namespace orvelt
