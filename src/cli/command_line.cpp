/*
 * Wraps a CLI11 parser so that commands share the same options, help layout and error wording. A
 * command declares its options, which bind to its own variables, then calls Parse; that goes
 * through Problem and turns the outcome into an exit code or a sign to go on. Problem does the
 * parsing without printing, and Fail prints a problem with the help. A describing function set by
 * DescribeTo is shared by all command lines and takes the place of parsing while it is set.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "query/whole_number.h"

namespace orvelt::cli {

namespace {

// The width of the column holding option names; descriptions start after it.
constexpr std::size_t kNameColumn = 24;

// Holds the function set by DescribeTo, shared by all instances. An empty function means normal
// parsing.
std::function<void(const CommandLine&)>& Describer() {
  static std::function<void(const CommandLine&)> describe;
  return describe;
}

// The help in the program's own layout: usage, what the command does, the
// options group by group, then the footer.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter(std::string usage, std::string description, std::string footer)
      : usage_(std::move(usage)), description_(std::move(description)), footer_(std::move(footer)) {
    column_width(kNameColumn);
  }

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::ostringstream out;
    out << usage_ << description_;
    for (const std::string& group : app->get_groups()) {
      // Positional arguments are left out here, since the usage line already names them.
      auto options = app->get_options(
          [&](const CLI::Option* o) { return o->get_group() == group && o->nonpositional(); });
      // Skips options with an empty group name, which is how CLI11 hides an option, and headings
      // with nothing below them.
      if (group.empty() || options.empty()) continue;
      out << "\n" << group << ":\n";
      for (const CLI::Option* o : options) out << make_option(o, false);
    }
    if (!footer_.empty()) out << "\n" << footer_;
    return out.str();
  }

  // Only the value's name: defaults and requirements are in the description.
  std::string make_option_opts(const CLI::Option* o) const override {
    // A flag has type size 0 and shows its bare name; an option with type name N shows " N" after
    // it.
    return o->get_type_size() != 0 && !o->get_type_name().empty() ? " " + o->get_type_name() : "";
  }

 private:
  std::string usage_, description_, footer_;
};

}  // namespace

CommandLine::CommandLine(std::string name, std::string usage, std::string description,
                         std::string footer)
    : name_(std::move(name)) {
  // For example "usage: orvelt bom " for a command, and "usage: orvelt " for the program itself.
  const std::string prefix = name_.empty() ? "usage: orvelt " : "usage: orvelt " + name_ + " ";
  app_.formatter(std::make_shared<HelpFormatter>(prefix + usage + "\n", std::move(description),
                                                 std::move(footer)));
  app_.set_help_flag("-h,--help", "this text");
  // Unknown words are reported in the program's own terms, not CLI11's.
  app_.allow_extras();
  // A repeated option keeps the last value given, as a shell alias expects.
  app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void CommandLine::AddDataOption(std::string& dataPath) {
  app_.add_option("--data", dataPath,
                  "the data file set: a directory holding ORVELT.DAT\n"
                  "and ORVELT.CMT, or a base name (PATH.DAT); default:\n"
                  "beside the program, else ../share/orvelt beside its\n"
                  "bin/ directory")
      ->type_name("PATH");
}

// The callbacks keep a reference to format, so it must live until Parse returns. It keeps the
// caller's value when neither flag is given, and giving both is a usage error.
void CommandLine::AddFormatOptions(query::OutputFormat& format) {
  auto* json = app_.add_flag_callback(
      "--json", [&format] { format = query::OutputFormat::kJson; }, "JSON instead of aligned text");
  auto* csv = app_.add_flag_callback(
      "--csv", [&format] { format = query::OutputFormat::kCsv; },
      "CSV (RFC 4180) instead of aligned text");
  json->excludes(csv);
}

void CommandLine::AddTableOption(int& table, const std::string& help) {
  app_.add_option_function<std::string>(
          "--table",
          [&table](const std::string& v) {
            // Left unset, table keeps the caller's value, so a caller can use 0 for "not given".
            // The exception thrown below is a ParseError, which Problem turns into text.
            const query::WholeNumber number = query::ParseWholeNumber(v, 1, query::kMaxTableNumber);
            if (!number) {
              throw CLI::ValidationError("--table " +
                                         query::WholeNumberProblem(v, "a table number"));
            }
            table = static_cast<int>(number.value);
          },
          help)
      ->type_name("N");
}

// TakeAll overrides the TakeLast default set in the constructor; without it only the last word
// would survive. takesArguments_ affects just the wording for leftover words.
void CommandLine::AddArguments(std::vector<std::string>& args, const std::string& name) {
  app_.add_option(name, args)
      ->type_name(name)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  takesArguments_ = true;
}

const std::vector<std::string>& CommandLine::Choices(const std::string& option,
                                                     std::vector<std::string> words) {
  // A second call for the same option replaces its words.
  return choices_[option] = std::move(words);
}

// An option without declared choices gives false for every value.
bool CommandLine::IsChoice(const std::string& option, const std::string& value) const {
  const auto it = choices_.find(option);
  return it != choices_.end() &&
         std::find(it->second.begin(), it->second.end(), value) != it->second.end();
}

// Passing an empty function brings normal parsing back.
void CommandLine::DescribeTo(std::function<void(const CommandLine&)> describe) {
  Describer() = std::move(describe);
}

std::string CommandLine::Problem(int argc, char** argv, bool& help) {
  help = false;
  if (Describer()) {
    Describer()(*this);
    // Reporting help makes Parse return 0, so the command stops before doing any work; described_
    // keeps Parse from printing the help.
    described_ = help = true;
    return {};
  }
  // "--keys=" is an empty value, as "--keys ''" is; CLI11 would call it missing.
  std::vector<std::string> split;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Only an equals sign that is both first and last splits: "--keys=" becomes "--keys" and an
    // empty word, while "--keys=a=" stays whole. The command's own word at index 0 is left alone.
    if (i > 0 && a.size() > 3 && a.rfind("--", 0) == 0 && a.find('=') == a.size() - 1) {
      split.push_back(a.substr(0, a.size() - 1));
      split.emplace_back();
    } else {
      split.push_back(a);
    }
  }
  // These point into the strings of split, which must not change from here until the parse is
  // over.
  std::vector<char*> words;
  for (std::string& a : split) words.push_back(a.data());
  try {
    app_.parse(static_cast<int>(words.size()), words.data());
  } catch (const CLI::CallForHelp&) {
    help = true;
    return {};
  } catch (const CLI::ArgumentMismatch& e) {
    // A value option at the end of the line is the common case: name it.
    if (words.size() > 1) {
      // Null when the last word is no known option. `bom --column` ends up here and gives
      // "--column needs a value".
      const CLI::Option* last = app_.get_option_no_throw(split.back());
      if (last != nullptr && last->get_type_size() > 0) return split.back() + " needs a value";
    }
    return e.what();
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  // The first leftover word decides the message. A lone "-" counts as an argument, not as an
  // option.
  for (const std::string& extra : app_.remaining()) {
    if (extra == "--") continue;
    if (extra.size() > 1 && extra[0] == '-') return "unknown option " + extra;
    return takesArguments_ ? "unexpected argument " + extra : "takes no arguments";
  }
  return {};
}

std::optional<int> CommandLine::Parse(int argc, char** argv) {
  bool help = false;
  const std::string problem = Problem(argc, argv, help);
  // A problem is tested before help, and Fail supplies both the message and the exit code.
  if (!problem.empty()) return Fail(problem);
  if (help) {
    if (!described_) std::cout << Help();
    return 0;
  }
  return std::nullopt;
}

// Writes to standard error, so a usage mistake leaves redirected output empty of help text.
int CommandLine::Fail(const std::string& problem) const {
  std::cerr << (name_.empty() ? "orvelt: " : "orvelt " + name_ + ": ") << problem << "\n" << Help();
  return kUsageError;
}

std::string CommandLine::Help() const { return app_.help(); }

}  // namespace orvelt::cli
