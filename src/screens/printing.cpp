/*
 * Prints a list, the text screen or a fixed document, byte by byte. Each of the three jobs clears
 * printAborted_, calls StartPrintJob, which saves the status row and shows a message there, and
 * puts that row back once the first output is through. Bytes go to DosSend for the DOS device kind
 * and to the BIOS otherwise. When sending fails, PrinterNotReady holds the user until Escape and
 * sets printAborted_, after which PrintByte and DosSend do nothing and the job runs out.
 */
#include "screens/printing.h"

#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

namespace {

// Look-alikes for code page 437 characters 16 to 255.
constexpr std::array<char, 240> kTranslation = [] {
  // Entry c - 16 belongs to character c, in 15 rows of 16; a null row maps to itself. Character
  // 0x81 is 129, so entry 113, row 7, position 1: 'u'. Each string needs exactly 16 characters, or
  // a terminator slips into the table.
  std::array<char, 240> t{};
  // clang-format off
  const char* rows[] = {
      "><      ^v><  ^v",  // 0x10
      // 0x20 to 0x7F: unchanged (0x7F below)
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      "CueaaaaceeeiiiAA",  // 0x80
      "EEEooouuyOU     ",  // 0x90
      "aiounN  ?++     ",  // 0xA0
      "   |++++++|+++++",  // 0xB0
      "++++-++++++++-++",  // 0xC0
      "+++++++++++     ",  // 0xD0
      " B    u         ",  // 0xE0
      "        .       ",  // 0xF0
  };
  // clang-format on
  for (int row = 0; row < 15; ++row) {
    for (int i = 0; i < 16; ++i) {
      const int c = 16 + row * 16 + i;
      t[c - 16] = rows[row] ? rows[row][i] : static_cast<char>(c);
    }
  }
  // The loop copied 0x7F unchanged as part of a null row, so it is replaced afterwards.
  t[0x7F - 16] = ' ';
  return t;
}();

}  // namespace

std::uint8_t TranslateForPrinter(std::uint8_t c) {
  if (c < 16) return ' ';
  return static_cast<std::uint8_t>(kTranslation[c - 16]);
}

int Printer::PrinterKind() const { return ui_.settings.printerKind(); }

void Printer::RememberCursor() {
  savedColumn_ = ui_.screen.CursorColumn();
  savedRow_ = ui_.screen.CursorRow();
}

void Printer::StartPrintJob() {
  // The not-ready path puts the cursor back here for every kind of job.
  RememberCursor();
  savedStatusRow_ = ui_.screen.SaveScreenRow(25);
  messageRow_ = 25;
  ShowPrinterMessage(kCheckingPrinter);
}

void Printer::ShowPrinterMessage(const CountedString& text) {
  Screen& screen = ui_.screen;
  screen.ClearLine(messageRow_);
  screen.SetSchemeColours(143, 9, 15, 0, 140, 0, 143, 1);
  // Centres on 80 columns counted from 1: a text of 20 visible characters starts at (82 - 20) / 2
  // = 31 and ends at 50, leaving 30 free on both sides.
  screen.WriteAt((82 - static_cast<int>(VisibleLength(text))) / 2, messageRow_, text);
}

void Printer::RestoreStatusRow() { ui_.screen.RestoreScreenRow(savedStatusRow_); }

// The mask keeps the status bits that matter and the exclusive-or flips the selected bit, so 0
// means success. A status of 0x10 gives 0; 0x30, out of paper, gives 0x20 and is tried again.
void Printer::PrintByte(std::uint8_t c) {
  if (printAborted_) return;
  if (PrinterKind() == kPrinterKindDosDevice) {
    DosSend(c);
    return;
  }
  Platform& platform = ui_.platform;
  std::uint8_t status = 0;
  for (int send = 1; send <= kPrintSends; ++send) {
    // Selected, paper, no error, no time-out and busy with this character.
    status = static_cast<std::uint8_t>((platform.BiosPrint(c) & 0xB9) ^ 0x10);
    // A time-out ends the attempts at once, as the BIOS has already done its waiting.
    if (status == 0 || (status & 0x01) != 0) break;
    if (send < kPrintSends) platform.Delay(kPrintRetryPauseMs);
  }
  if (status != 0) PrinterNotReady();
}

// Tests the abort flag itself because PrintText and PrintScreen call it without going through
// PrintByte. There is no retry: one failure opens the not-ready message.
void Printer::DosSend(std::uint8_t c) {
  if (printAborted_) return;
  if (!ui_.platform.DosPrint(c)) PrinterNotReady();
}

void Printer::PrinterNotReady() {
  Screen& screen = ui_.screen;
  Platform& platform = ui_.platform;
  const bool cursorWasShown = screen.CursorShown();
  if (cursorWasShown) screen.HideCursor();
  screen.ClearLine(messageRow_);
  screen.SetSchemeColours(12, 1, 15, 0, 12, 0, 12, 1);
  screen.WriteAt(21, 25, kPrinterNotReady);
  screen.Beep();
  // Straight from the keyboard: no key queue, no hotkeys, no mouse.
  for (;;) {
    platform.Flush();
    platform.WaitForInput();
    if (!platform.KeyWaiting()) {
      platform.MouseRead();
      continue;
    }
    const std::uint8_t key = platform.ReadKey();
    if (key == 0) {
      // Read and dropped, or a scan code of 27 would pass for Escape on the next turn.
      platform.ReadKey();  // the scan code of an extended key
    } else if (key == 27) {
      break;
    }
    screen.Beep();
  }
  RestoreStatusRow();
  printAborted_ = true;
  screen.MoveCursor(savedColumn_, savedRow_);
  if (cursorWasShown) screen.ShowCursor();
}

// The DOS device gets the text untouched. For the other kinds, bytes up to 15 are left out rather
// than printed as blanks, so "\x05Y" prints just "Y".
void Printer::PrintText(const CountedString& text) {
  const int kind = PrinterKind();
  for (unsigned char c : text) {
    if (printAborted_) return;
    if (kind == kPrinterKindDosDevice) {
      DosSend(c);
    } else if (c > 128 && kind == kPrinterKindPcSet) {
      PrintByte(c);
    } else if (c > 15) {
      PrintByte(TranslateForPrinter(c));
    }
  }
}

void Printer::PrintLine(const CountedString& text) {
  if (!text.empty()) PrintText(text);
  if (PrinterOk()) PrintByte(13);
  if (PrinterOk()) PrintByte(10);
}

void Printer::PrintList(int count, const CountedString& title) {
  printAborted_ = false;
  StartPrintJob();
  PrintLine("");
  PrintLine(title);
  PrintLine("");
  // With no items the loop never reaches its own restore, so the status row is put back here.
  if (count <= 0) RestoreStatusRow();
  for (int i = 0; i < count && PrinterOk(); ++i) {
    CountedString t = ui_.windows.ItemPlainText(i);
    // Works on a local copy, so the item in the window keeps its last character.
    if (t.find('^') != CountedString::npos) t.pop_back();
    PrintLine(t);
    if (i == 0) RestoreStatusRow();
  }
  if (PrinterOk()) PrintByte(kFormFeed);
}

void Printer::PrintScreen() {
  UiState& state = ui_.state;
  Screen& screen = ui_.screen;
  RememberCursor();
  // Kept in locals because StartPrintJob writes the saved cursor fields again.
  const int column = savedColumn_;
  const int row = savedRow_;
  printAborted_ = false;
  state.printKeyEnabled = false;
  if (!state.escape && !state.returnToMain) {
    StartPrintJob();
    const int kind = PrinterKind();
    // A cell is two bytes, character then attribute, and a row is 160 bytes. Row 25 starts at
    // offset 3840, long after the status row was restored at offset 0, so the printout shows its
    // real contents and not the printer message.
    for (int offset = 0; offset < static_cast<int>(kTextScreenBytes) && PrinterOk(); offset += 2) {
      const std::uint8_t c = screen.ReadScreenChar(offset);
      if (offset % 160 == 0) PrintLine("");
      if (kind == kPrinterKindDosDevice) {
        DosSend(TranslateForPrinter(c));
      } else if (kind == kPrinterKindPlain) {
        PrintByte(TranslateForPrinter(c));
      } else {
        // The PC character set, but cells below 32 are marks and arrows on
        // the screen and control codes to a printer.
        PrintByte(c < 32 ? TranslateForPrinter(c) : c);
      }
      if (offset == 0) RestoreStatusRow();
    }
    if (PrinterOk()) PrintByte(kFormFeed);
  }
  printAborted_ = false;
  state.escape = state.returnToMain;
  state.printKeyEnabled = true;
  screen.MoveCursor(column, row);
}

void Printer::PrintFixedDocument() {
  Screen& screen = ui_.screen;
  Windows& windows = ui_.windows;
  TextSource& texts = ui_.texts;

  screen.PushScreen();
  screen.SelectColourKind(2);
  windows.OpenListWindow(6, 2, kTextList, 0, true);
  windows.AddItem(texts.GetText(3, 225));
  windows.AddItem(texts.GetText(3, 226));
  windows.SetTitle(6, texts.GetText(3, 161));
  windows.PlaceWindow(6, 4, 9);
  windows.ShowWindow(6, false);
  ui_.status.ShowHelpLine(104, 0);
  const std::uint8_t key = ui_.keyboard.WaitForKey(true);
  const bool confirmed = key != 27;
  // Escape declines the printout but must not also leave the main menu.
  ui_.state.escape = false;
  windows.CloseWindow(6, 1);
  if (!confirmed) return;

  printAborted_ = false;
  StartPrintJob();
  for (int n = 254; n <= 288 && PrinterOk(); ++n) {
    PrintLine(texts.GetText(3, n));
    if (n == 254) RestoreStatusRow();
    // Texts 254 to 288 are 35 lines; the blank ones after 254 and after 260 to 278 add 20, making
    // 55 before the version line.
    if (n == 254 || (n >= 260 && n <= 278)) PrintLine("");
  }
  if (PrinterOk()) PrintLine(kDocumentVersion);
  if (PrinterOk()) PrintByte(kFormFeed);
}

}  // namespace orvelt
