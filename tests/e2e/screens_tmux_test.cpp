// The terminal program in tmux shows the main menu exactly as the headless
// program's snapshot of the same moment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

// Runs the real terminal program inside a tmux server of its own, types keys into it and reads the
// pane back as text. Shell carries out each tmux command and returns its standard output, and
// TmuxSession builds on it for starting, typing, capturing and stopping. Sent keys take effect
// some time later, so the tests wait for the text of one screen before they type the key for the
// next.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Owns one tmux server: the constructor starts it with an 80 by 25 pane and the destructor kills
// it, even when an assertion leaves the test early. The process id in the socket name keeps
// parallel test processes apart. The command is passed in single quotes and so must not contain
// one.
class TmuxSession {
 public:
  explicit TmuxSession(const std::string& command)
      : socket_("orvelt-screens-" + std::to_string(getpid())) {
    Shell(Tmux() + " new-session -d -s main -x 80 -y 25 '" + command + "' 2>&1");
  }
  ~TmuxSession() { Shell(Tmux() + " kill-server 2>/dev/null"); }
  // The -N option keeps trailing spaces, which the comparison with full snapshot rows depends on.
  std::string Capture() { return Shell(Tmux() + " capture-pane -p -N -t main"); }
  void SendKeys(const std::string& keys) { Shell(Tmux() + " send-keys -t main " + keys); }
  // Waits until the pane shows `text`; false after 15 seconds.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 150; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  // An empty configuration file keeps the user's own tmux settings out of the test.
  std::string Tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  std::string socket_;
};

// A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST(ScreensTmux, MainMenuMatchesTheHeadlessSnapshot) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  const std::string data = CopySampleDatabase();
  if (data.empty()) GTEST_SKIP() << "the sample database is not built";
  const auto texts = SampleTexts(3);
  const HeadlessRun headless = RunHeadless("xx<snap>");
  ASSERT_EQ(headless.snapshots.size(), 2u);

  TmuxSession tmux("TERM=tmux-256color " + std::string(ORVELT_EXE) + " --data " + data);
  // The raw database text is searched for here, without the CP437 conversion, so a short opening
  // piece is used.
  ASSERT_TRUE(tmux.WaitFor(texts.at(526).substr(0, 12))) << tmux.Capture();
  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor(texts.at(290).substr(0, 12))) << tmux.Capture();
  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor(texts.at(157))) << tmux.Capture();
  // Let the last screen update land before the capture.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::string> pane = Lines(tmux.Capture());
  ASSERT_GE(pane.size(), 25u);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(pane[r - 1], Row(headless.snapshots[0], r)) << "row " << r;
  }
  tmux.SendKeys("e");
  tmux.SendKeys("Enter");
}

// A printer sink that cannot be written: the job shows the not-ready
// message after its tries, and Escape abandons it; the program goes on.
TEST(ScreensTmux, FailingPrinterSinkShowsNotReady) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  const std::string data = CopySampleDatabase();
  if (data.empty()) GTEST_SKIP() << "the sample database is not built";
  const auto texts = SampleTexts(3);
  const std::string status = data + "/exit-status";
  // The shell in the pane writes the exit status only after the program has ended, which makes the
  // file a sign of the end as well.
  TmuxSession tmux("TERM=tmux-256color " + std::string(ORVELT_EXE) + " --data " + data +
                   " --printer /nonexistent-dir/printer.out; echo $? > " + status);
  ASSERT_TRUE(tmux.WaitFor(texts.at(526).substr(0, 12))) << tmux.Capture();
  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor(texts.at(290).substr(0, 12))) << tmux.Capture();
  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor(texts.at(157))) << tmux.Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.SendKeys("p");
  ASSERT_TRUE(tmux.WaitFor("Printer Not Ready.  Press ESC to Abort.")) << tmux.Capture();
  tmux.SendKeys("Escape");
  // The start of the help line returning shows that the message has been taken down; only then is
  // its absence checked.
  ASSERT_TRUE(tmux.WaitFor(texts.at(105).substr(0, 4))) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("Printer Not Ready"), std::string::npos);
  tmux.SendKeys("e");
  tmux.SendKeys("Enter");
  // Waits up to about ten seconds. The redirection creates the file before echo fills it, so the
  // loop tests for content rather than existence.
  for (int i = 0; i < 100 && ReadFile(status).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(ReadFile(status), "0\n");
}

}  // namespace
}  // namespace orvelt::e2e
