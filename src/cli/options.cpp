/*
 * Turns the viewer's command line into a ViewerOptions and produces the help text from the same
 * declarations. DeclareViewerOptions binds each option to a field of the struct, and CLI11 fills
 * the fields while CommandLine::Problem parses. ParseViewerOptions then checks what single options
 * cannot: that the key script is given once, that --headless has one, and that options of the
 * virtual PC are not used without it. Problems come back in the error field, and nothing is
 * printed here.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "query/whole_number.h"

namespace orvelt {

namespace {

// Accepts the text only when all of it is a number: std::from_chars skips no spaces, takes no plus
// sign and reports overflow, and the end check refuses "12x". In that last case value has already
// been set to 12, so callers must not use it after false. A minus sign is accepted, which is why
// callers check for negative numbers.
bool ParseInteger(std::string text, int base, std::int64_t& value) {
  // from_chars does not know the 0x prefix, so it is cut off here: "0x10" and "10" both give 16 in
  // base 16, and a bare "0x" fails as empty.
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
  // Each part has to fit its byte, or the minor would spill past bit 15 and the major into the
  // minor.
  if (major < 0 || major > 255 || minor < 0 || minor > 255) return false;
  version = static_cast<int>(major | minor << 8);
  return true;
}

constexpr char kViewerUsage[] =
    "[--data PATH] [--printer PATH | --printer '|COMMAND'] [--mono]\n"
    "       orvelt --headless [--data PATH] (--keys SCRIPT | --keys-file FILE)\n"
    "              [--snapshot FILE] [--attrs] [--printer FILE] [--printer-status HEX]\n"
    "              [--mono] [--no-mouse] [--free-memory BYTES] [--heap BYTES]\n"
    "              [--dos-version M.N] [--program PATH] [--splash-out FILE.pbm]\n"
    "       orvelt --help | --version\n"
    "       orvelt help [COMMAND]\n"
    "       orvelt COMMAND [ARGS...]";
constexpr char kViewerDescription[] =
    "\nWithout --headless the reference program runs in this terminal.\n";
// Serves as the heading in the help and as the mark by which ParseViewerOptions knows an option of
// the virtual PC. An option declared without this group is accepted by the terminal program too.
constexpr char kHeadlessGroup[] = "Virtual-PC test options";

std::string CommandsText() {
  std::string text = "Exit codes: 0 user's exit, 1 failure, 2 bad options, 3 key script used up.\n";
  const auto& commands = Subcommands();
  if (!commands.empty()) {
    text += "\nCommands:\n";
    for (const Subcommand& command : commands) {
      std::string name(command.name);
      // Pads short names to 12 characters so that the summaries line up; the max keeps a longer
      // name from being cut.
      name.resize(std::max<std::size_t>(name.size(), 12), ' ');
      text += "  " + name + " " + std::string(command.summary) + "\n";
    }
  }
  return text;
}

// Declares every option of the viewer, bound to o; the user's options come
// first, the virtual PC's in a group of their own.
void DeclareViewerOptions(cli::CommandLine& line, ViewerOptions& o) {
  // The bindings and callbacks hold references into o, so o has to stay alive and in place until
  // the parse is done. A callback refuses its value by throwing CLI::ValidationError.
  CLI::App& app = line.App();
  app.add_option_function<std::string>(
         "--data",
         [&o](const std::string& v) {
           if (v.empty()) throw CLI::ValidationError("--data", "needs a path");
           o.program.dataPath = v;
         },
         "directory holding ORVELT.DAT, ORVELT.CMT and ORVELT.USR,\n"
         "or a base name (PATH.DAT ...); default: beside the program")
      ->type_name("PATH");
  app.add_option("--printer", o.machine.printerPath,
                 "printer output: a file or device, or '|COMMAND' for a pipe;\n"
                 "default: base name + .PRN, or $XDG_STATE_HOME/orvelt/ORVELT.PRN\n"
                 "(~/.local/state/orvelt/) when that cannot be written\n"
                 "(headless: kept in memory only)")
      ->type_name("PATH");
  // Like --printer, this stays out of the headless group because it applies to both ways of
  // running.
  app.add_flag("--mono", o.machine.mono, "a monochrome display");
  app.add_flag("--version", o.version, "the program's version");

  auto headless = [](CLI::Option* option) { return option->group(kHeadlessGroup); };
  headless(app.add_flag("--headless", o.headless, "run on the virtual PC driven by a key script"));
  headless(app.add_option("--keys", o.machine.keys,
                          "keys as typed; tokens <Enter> <Esc> <Tab> <BS> <Up> <Down>\n"
                          "<Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>\n"
                          "<F1>..<F10> <click:C,R> <rclick:C,R> <bclick:C,R>\n"
                          "<press:C,R> <release:C,R> <snap> <lt>")
               ->type_name("SCRIPT"));
  headless(app.add_option("--keys-file", o.keysFile,
                          "the key script from a file (line breaks are ignored)")
               ->type_name("FILE"));
  headless(app.add_option("--snapshot", o.machine.snapshotPath,
                          "where snapshots go (default: standard output)")
               ->type_name("FILE"));
  headless(app.add_flag("--attrs", o.machine.attrs, "add the attribute bytes to each snapshot"));
  headless(app.add_option_function<std::string>(
                  "--printer-status",
                  [&o](const std::string& v) {
                    std::int64_t number = 0;
                    // The value is read as hex, so "10" is 16. The range is checked before the
                    // cast, which would otherwise turn 256 into 0.
                    if (!ParseInteger(v, 16, number) || number < 0 || number > 255) {
                      throw CLI::ValidationError("--printer-status",
                                                 "needs a byte in hex, e.g. 10");
                    }
                    o.machine.printerStatus = static_cast<std::uint8_t>(number);
                  },
                  "the printer's status for every print (default 10: ready)")
               ->type_name("HEX"));
  headless(app.add_flag("--no-mouse", o.machine.noMouse, "no mouse driver"));
  headless(app.add_option_function<std::string>(
                  "--free-memory",
                  [&o](const std::string& v) {
                    // The upper limit is the largest std::int32_t, so the cast below cannot change
                    // the number.
                    const query::WholeNumber number = query::ParseWholeNumber(v, 0, 0x7FFFFFFF);
                    if (!number) throw CLI::ValidationError("--free-memory", "needs a byte count");
                    o.machine.freeMemory = static_cast<std::int32_t>(number.value);
                  },
                  "largest free block reported at start")
               ->type_name("BYTES"));
  headless(app.add_option_function<std::string>(
                  "--heap",
                  [&o](const std::string& v) {
                    const query::WholeNumber number = query::ParseWholeNumber(v, 0, INT64_MAX);
                    if (!number) throw CLI::ValidationError("--heap", "needs a byte count");
                    o.machine.heap = number.value;
                  },
                  "heap budget that memory allocation is measured against")
               ->type_name("BYTES"));
  headless(app.add_option_function<std::string>(
                  "--dos-version",
                  [&o](const std::string& v) {
                    if (!ParseDosVersion(v, o.machine.dosVersion)) {
                      throw CLI::ValidationError("--dos-version", "needs M.N, e.g. 3.30");
                    }
                  },
                  "DOS version (default 6.22)")
               ->type_name("M.N"));
  headless(app.add_option("--program", o.machine.programPath,
                          "the program's own path (default: this program file)")
               ->type_name("PATH"));
  headless(app.add_option("--splash-out", o.machine.splashOut,
                          "write the graphics picture as PBM when it is left")
               ->type_name("FILE"));
}

cli::CommandLine ViewerCommandLine() {
  return cli::CommandLine("", kViewerUsage, kViewerDescription, CommandsText());
}

}  // namespace

// The options struct only gives the declarations something to bind to; nothing is parsed, so no
// callback runs.
std::string UsageText() {
  cli::CommandLine line = ViewerCommandLine();
  ViewerOptions unused;
  DeclareViewerOptions(line, unused);
  return line.Help();
}

// Checks run from the parse itself to the combinations, and the first problem found is the one
// reported.
ViewerOptions ParseViewerOptions(const std::vector<std::string>& args) {
  ViewerOptions o;
  cli::CommandLine line = ViewerCommandLine();
  DeclareViewerOptions(line, o);
  // The parser expects the program's name in front. The other pointers lead into the strings of
  // args, which outlive the parse.
  std::vector<char*> argv{const_cast<char*>("orvelt")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  o.error = line.Problem(static_cast<int>(argv.size()), argv.data(), o.help);
  // After an error, or when help or the version is wanted, the combinations below are not checked,
  // so --version works beside an incomplete --headless.
  if (!o.error.empty() || o.help || o.version) return o;
  const CLI::App& app = line.App();
  o.haveKeys = app.count("--keys") + app.count("--keys-file") > 0;
  // Tested before the mode, so giving both key options without --headless gets this message and
  // not the one about the group.
  if (app.count("--keys") + app.count("--keys-file") > 1) {
    o.error = "give --keys or --keys-file once";
  } else if (o.headless) {
    if (!o.haveKeys) o.error = "--headless needs --keys SCRIPT or --keys-file FILE";
  } else {
    // Options of the virtual PC given to the terminal program: the first one
    // on the line is named.
    for (const std::string& a : args) {
      // Cutting at '=' makes "--snapshot=out.txt" match the option "--snapshot"; a word without
      // '=' is looked up whole, and one that names no option gives null.
      const CLI::Option* option = app.get_option_no_throw(a.substr(0, a.find('=')));
      if (option != nullptr && option->get_group() == kHeadlessGroup) {
        o.error = option->get_name() + " is an option of --headless";
        break;
      }
    }
  }
  return o;
}

}  // namespace orvelt
