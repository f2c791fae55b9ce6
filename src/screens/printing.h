// The printer channel every print job goes through: a character at a time
// to the BIOS printer service (printer kinds 1 and 2, with status checks
// and retries) or to the DOS printer device (kind 3), plus the four kinds
// of job: screen, list, line-by-line page and the fixed document.
#pragma once

#include <array>
#include <cstdint>

#include "core/counted_string.h"
#include "tables/device_page.h"

namespace orvelt {

class Ui;

inline constexpr int kPrinterKindPlain = 1;      // BIOS, everything translated to ASCII
inline constexpr int kPrinterKindPcSet = 2;      // BIOS, characters above 128 raw
inline constexpr int kPrinterKindDosDevice = 3;  // DOS printer device

inline constexpr int kPrintSends = 10;
inline constexpr int kPrintRetryPauseMs = 200;
inline constexpr std::uint8_t kFormFeed = 12;

inline constexpr char kCheckingPrinter[] = "Checking Printer . . .";
inline constexpr char kPrinterNotReady[] = "Printer Not Ready.  Press ESC to Abort.";
inline constexpr char kDocumentVersion[] = "v2.00";

// The plain-ASCII look-alike sent for character c (16..255); characters
// 0 to 15 have no entry and go out as a space.
std::uint8_t TranslateForPrinter(std::uint8_t c);

class Printer {
 public:
  explicit Printer(Ui& ui) : ui_(ui) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  bool PrinterOk() const { return !printAborted_; }
  bool PrintAborted() const { return printAborted_; }
  void SetPrintAborted(bool aborted) { printAborted_ = aborted; }

  void StartPrintJob();
  void ShowPrinterMessage(const CountedString& text);
  void RestoreStatusRow();

  void PrintByte(std::uint8_t c);
  void PrinterNotReady();
  void PrintText(const CountedString& text);
  void PrintLine(const CountedString& text);

  // The list print of the current display list: a blank line, the title, a
  // blank line, `count` items, a form feed.
  void PrintList(int count, const CountedString& title);
  // The whole text screen, one line per row (the P hotkey).
  void PrintScreen();
  // Main-menu item: the fixed document after its confirmation window.
  void PrintFixedDocument();

 private:
  int PrinterKind() const;
  // One character to the DOS printer device; a sink that fails counts as a
  // printer that is not ready, as for the other kinds.
  void DosSend(std::uint8_t c);
  void RememberCursor();

  Ui& ui_;
  bool printAborted_ = false;
  CountedString savedStatusRow_;
  int messageRow_ = 25;
  int savedColumn_ = 1;
  int savedRow_ = 1;
};

// The channel's line operations as the device page uses them; a page job
// starts with the failure state cleared, as every job does.
class PagePrinterChannel : public PagePrinter {
 public:
  explicit PagePrinterChannel(Printer& printer) : printer_(printer) {}
  bool PrinterOk() override { return printer_.PrinterOk(); }
  void StartPrintJob() override {
    printer_.SetPrintAborted(false);
    printer_.StartPrintJob();
  }
  void RestoreStatusRow() override { printer_.RestoreStatusRow(); }
  void PrintLine(const CountedString& text) override { printer_.PrintLine(text); }
  void PrintByte(std::uint8_t c) override { printer_.PrintByte(c); }

 private:
  Printer& printer_;
};

}  // namespace orvelt
