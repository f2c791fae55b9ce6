#include "cli/options.h"

#include <charconv>
#include <cstdint>
#include <algorithm>

#include "cli/commands.h"

namespace orvelt {

namespace {

bool ParseInteger(std::string text, int base, std::int64_t& value) {
  if (base == 16 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) text = text.substr(2);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// "M.N": major in the low byte, minor in the high byte.
bool ParseDosVersion(const std::string& text, int& version) {
  std::size_t dot = text.find('.');
  std::int64_t major = 0;
  std::int64_t minor = 0;
  if (dot == std::string::npos) {
    if (!ParseInteger(text, 10, major)) return false;
  } else if (!ParseInteger(text.substr(0, dot), 10, major) ||
             !ParseInteger(text.substr(dot + 1), 10, minor)) {
    return false;
  }
  if (major < 0 || major > 255 || minor < 0 || minor > 255) return false;
  version = static_cast<int>(major | minor << 8);
  return true;
}

}  // namespace

std::string UsageText() {
  std::string text =
      "usage: orvelt [--data PATH] [--printer PATH | --printer '|COMMAND'] [--mono]\n"
      "       orvelt --headless [--data PATH] (--keys SCRIPT | --keys-file FILE)\n"
      "              [--snapshot FILE] [--attrs] [--printer FILE] [--printer-status HEX]\n"
      "              [--mono] [--no-mouse] [--free-memory BYTES] [--heap BYTES]\n"
      "              [--dos-version M.N] [--program PATH] [--splash-out FILE.pbm]\n"
      "       orvelt --help | --version\n"
      "       orvelt COMMAND [ARGS...]\n"
      "\n"
      "Without --headless the reference program runs in this terminal.\n"
      "\n"
      "  --data PATH          directory holding ORVELT.DAT, ORVELT.CMT and ORVELT.USR,\n"
      "                       or a base name (PATH.DAT ...); default: beside the program\n"
      "  --printer PATH       printer output: a file or device, or '|COMMAND' for a pipe;\n"
      "                       default: base name + .PRN (headless: kept in memory only)\n"
      "  --mono               a monochrome display\n"
      "  --headless           run on the virtual PC driven by a key script\n"
      "  --keys SCRIPT        keys as typed; tokens <Enter> <Esc> <Tab> <BS> <Up> <Down>\n"
      "                       <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>\n"
      "                       <F1>..<F10> <click:C,R> <rclick:C,R> <bclick:C,R>\n"
      "                       <press:C,R> <release:C,R> <snap> <lt>\n"
      "  --keys-file FILE     the key script from a file (line breaks are ignored)\n"
      "  --snapshot FILE      where snapshots go (default: standard output)\n"
      "  --attrs              add the attribute bytes to each snapshot\n"
      "  --printer-status HEX the printer's status for every print (default 10: ready)\n"
      "  --no-mouse           no mouse driver\n"
      "  --free-memory BYTES  largest free block reported at start\n"
      "  --heap BYTES         heap budget that memory allocation is measured against\n"
      "  --dos-version M.N    DOS version (default 6.22)\n"
      "  --program PATH       the program's own path (default: this program file)\n"
      "  --splash-out FILE    write the graphics picture as PBM when it is left\n"
      "\n"
      "Exit codes: 0 user's exit, 1 failure, 2 bad options, 3 key script used up.\n";
  const auto& commands = Subcommands();
  if (!commands.empty()) {
    text += "\nCommands:\n";
    for (const Subcommand& command : commands) {
      std::string name(command.name);
      name.resize(std::max<std::size_t>(name.size(), 12), ' ');
      text += "  " + name + " " + std::string(command.summary) + "\n";
    }
  }
  return text;
}

ViewerOptions ParseViewerOptions(const std::vector<std::string>& args) {
  ViewerOptions o;
  std::vector<std::string> headlessOnly;
  auto fail = [&](std::string message) {
    if (o.error.empty()) o.error = std::move(message);
  };
  for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool inlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inlineValue = true;
      }
    }
    auto take = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        fail("option " + arg + " needs a value");
        return false;
      }
      value = args[++i];
      return true;
    };
    std::int64_t number = 0;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--mono") {
      o.machine.mono = true;
    } else if (arg == "--attrs") {
      o.machine.attrs = true;
      headlessOnly.push_back(arg);
    } else if (arg == "--no-mouse") {
      o.machine.noMouse = true;
      headlessOnly.push_back(arg);
    } else if (arg == "--data") {
      if (take()) o.program.dataPath = value;
      if (value.empty()) fail("--data needs a path");
    } else if (arg == "--printer") {
      if (take()) o.machine.printerPath = value;
    } else if (arg == "--keys") {
      if (take()) {
        if (o.haveKeys) fail("give --keys or --keys-file once");
        o.machine.keys = value;
        o.haveKeys = true;
      }
      headlessOnly.push_back(arg);
    } else if (arg == "--keys-file") {
      if (take()) {
        if (o.haveKeys) fail("give --keys or --keys-file once");
        o.keysFile = value;
        o.haveKeys = true;
      }
      headlessOnly.push_back(arg);
    } else if (arg == "--snapshot") {
      if (take()) o.machine.snapshotPath = value;
      headlessOnly.push_back(arg);
    } else if (arg == "--printer-status") {
      if (take()) {
        if (!ParseInteger(value, 16, number) || number < 0 || number > 255) {
          fail("--printer-status needs a byte in hex, e.g. 10");
        }
        o.machine.printerStatus = static_cast<std::uint8_t>(number);
      }
      headlessOnly.push_back(arg);
    } else if (arg == "--free-memory") {
      if (take()) {
        if (!ParseInteger(value, 10, number) || number < 0 || number > 0x7FFFFFFF) {
          fail("--free-memory needs a byte count");
        }
        o.machine.freeMemory = static_cast<std::int32_t>(number);
      }
      headlessOnly.push_back(arg);
    } else if (arg == "--heap") {
      if (take()) {
        if (!ParseInteger(value, 10, number) || number < 0) fail("--heap needs a byte count");
        o.machine.heap = number;
      }
      headlessOnly.push_back(arg);
    } else if (arg == "--dos-version") {
      if (take() && !ParseDosVersion(value, o.machine.dosVersion)) {
        fail("--dos-version needs M.N, e.g. 3.30");
      }
      headlessOnly.push_back(arg);
    } else if (arg == "--program") {
      if (take()) o.machine.programPath = value;
      headlessOnly.push_back(arg);
    } else if (arg == "--splash-out") {
      if (take()) o.machine.splashOut = value;
      headlessOnly.push_back(arg);
    } else {
      fail("unknown option " + arg);
    }
  }
  if (!o.error.empty() || o.help || o.version) return o;
  if (o.headless) {
    if (!o.haveKeys) fail("--headless needs --keys SCRIPT or --keys-file FILE");
  } else if (!headlessOnly.empty()) {
    fail(headlessOnly.front() + " is an option of --headless");
  }
  return o;
}

}  // namespace orvelt
