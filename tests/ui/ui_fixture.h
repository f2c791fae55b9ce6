// A fresh user interface on the headless PC for every test: scripted keys
// and clicks, the screen's cells and attributes, the beep count.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/program_ended.h"
#include "ui/ui.h"

namespace orvelt::testing {

class FakeTexts : public TextSource {
 public:
  CountedString GetText(int kind, int number) override {
    auto it = texts.find(kind * 10000 + number);
    return it == texts.end() ? CountedString{} : it->second;
  }
  void Set(int kind, int number, CountedString text) {
    texts[kind * 10000 + number] = std::move(text);
  }
  std::map<int, CountedString> texts;
};

struct BootOptions {
  std::string keys;
  bool mouse = false;
  int scheme = 1;
  bool mono = false;
};

class UiTest : public ::testing::Test {
 protected:
  // Starts the interface the way the program's start order does: mouse,
  // video, the ScreenStack buffers, then windows and keyboard.
  void Boot(const BootOptions& o) {
    HeadlessOptions h;
    h.keys = o.keys;
    h.noMouse = !o.mouse;
    h.mono = o.mono;
    h.snapshotStream = &snapshots_;
    platform_ = std::make_unique<HeadlessPlatform>(h);
    ASSERT_TRUE(platform_->ScriptOk()) << platform_->ScriptError();
    fatal_ = std::make_unique<Fatal>(*platform_);
    settings_.colourScheme() = static_cast<std::uint8_t>(o.scheme);
    settings_.textColourKind = o.scheme;
    ui_ = std::make_unique<Ui>(*platform_, *fatal_, settings_, texts_);
    ui_->mouse.MouseInit();
    ui_->screen.DetectVideo();
    ui_->screen.StartVideo();
    std::array<std::uint8_t*, Screen::kStackLevels + 1> buffers{};
    for (std::size_t i = 0; i < buffers.size(); ++i) buffers[i] = stack_[i].data();
    ui_->screen.AttachScreenStack(buffers);
    ui_->windows.InitWindows();
    ui_->keyboard.Start();
    ui_->keyboard.EnablePrintKey();
  }
  void Boot(std::string keys = "", bool mouse = false, int scheme = 1) {
    Boot(BootOptions{std::move(keys), mouse, scheme, false});
  }

  Ui& ui() { return *ui_; }
  Screen& screen() { return ui_->screen; }
  Windows& windows() { return ui_->windows; }
  UiState& state() { return ui_->state; }
  HeadlessPlatform& platform() { return *platform_; }
  int Beeps() const { return platform_->BeepCount(); }

  std::uint8_t Char(int column, int row) const { return platform_->Char(column, row); }
  std::uint8_t Attr(int column, int row) const { return platform_->Attr(column, row); }
  // The characters of a row from column c, n cells, as bytes.
  std::string Cells(int column, int row, int n) const {
    std::string s;
    for (int c = column; c < column + n; ++c) s.push_back(static_cast<char>(Char(c, row)));
    return s;
  }

  // Runs f and returns the code of the fatal error it ended with, or -1
  // when it returned normally.
  int FatalCodeOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ProgramEnded&) {
      std::string row = platform_->ScreenText(13);
      auto at = row.find("ERROR");
      if (at == std::string::npos) return 0;
      int code = 0;
      std::sscanf(row.c_str() + at + 5, "%d", &code);
      return code;
    }
    return -1;
  }

  // Opens a list window with the given items and shows it, laid out.
  void ShowList(int slot, const std::vector<CountedString>& items, int mode, int selection = 0,
                bool compact = false) {
    screen().SetBaseColourKind(2);
    windows().OpenListWindow(slot, static_cast<int>(items.size()), mode, selection, compact);
    for (const auto& item : items) windows().AddItem(item);
    windows().ShowWindow(slot, true);
  }

  static std::vector<CountedString> Items(int n, int length) {
    std::vector<CountedString> items;
    for (int i = 0; i < n; ++i) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "I%02d", i);
      CountedString s(buffer);
      s.resize(static_cast<std::size_t>(length), 'x');
      items.push_back(s);
    }
    return items;
  }

  std::ostringstream snapshots_;
  std::unique_ptr<HeadlessPlatform> platform_;
  std::unique_ptr<Fatal> fatal_;
  UserSettings settings_;
  FakeTexts texts_;
  std::unique_ptr<Ui> ui_;
  std::array<std::array<std::uint8_t, kTextScreenBytes>, Screen::kStackLevels + 1> stack_{};
};

inline std::uint8_t AttrOf(int fg, int bg) { return static_cast<std::uint8_t>((bg << 4) | fg); }

}  // namespace orvelt::testing
