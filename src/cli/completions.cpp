#include "cli/completions.h"

#include <algorithm>
#include <sstream>

namespace orvelt::cli {

namespace {

std::string Joined(const std::vector<std::string>& words, const std::string& between) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : between) + w;
  return out;
}

std::vector<std::string> OptionNames(const CompletedCommand& c) {
  std::vector<std::string> names;
  for (const CompletedOption& o : c.options) names.push_back(o.name);
  return names;
}

std::vector<std::string> CommandNames(const std::vector<CompletedCommand>& commands) {
  std::vector<std::string> names;
  for (const CompletedCommand& c : commands) {
    if (!c.name.empty()) names.push_back(c.name);
  }
  return names;
}

// The options of c that take a value completing to kind, as a case pattern.
std::string Pattern(const CompletedCommand& c, Completes kind) {
  std::vector<std::string> names;
  for (const CompletedOption& o : c.options) {
    if (o.takesValue && o.value == kind) names.push_back(o.name);
  }
  return Joined(names, "|");
}

const char* ArgumentWord(Completes kind) {
  switch (kind) {
    case Completes::kFiles:
      return "files";
    case Completes::kDirectories:
      return "dirs";
    default:
      return "";
  }
}

// The two shells differ in how a list is offered; the layout is the same.
struct Shell {
  std::string header;
  std::string start;       // up to the case over the command
  std::string prev;        // the case word for the word before the cursor
  std::string firstWord;   // condition: the cursor is on the word after the program
  std::string secondWord;  // condition: on the word after `help`
  std::string (*offer)(const std::string& words);
  std::string files, dirs;
  std::string setOptions;  // how the options are stored: prefix; the names follow
  std::string end;
};

std::string Script(const Shell& sh, const std::vector<CompletedCommand>& commands) {
  std::ostringstream out;
  const std::string everyCommand = Joined(CommandNames(commands), " ");
  out << sh.header << sh.start;
  for (const CompletedCommand& c : commands) {
    out << "    " << (c.name.empty() ? "''" : c.name) << ")\n";
    std::vector<std::string> arms;
    for (const CompletedOption& o : c.options) {
      if (o.takesValue && o.value == Completes::kWords)
        arms.push_back(o.name + ") " + sh.offer(Joined(o.words, " ")) + "; return ;;");
    }
    if (const std::string p = Pattern(c, Completes::kFiles); !p.empty())
      arms.push_back(p + ") " + sh.files + "; return ;;");
    if (const std::string p = Pattern(c, Completes::kDirectories); !p.empty())
      arms.push_back(p + ") " + sh.dirs + "; return ;;");
    if (const std::string p = Pattern(c, Completes::kNothing); !p.empty())
      arms.push_back(p + ") return ;;");
    if (!arms.empty()) {
      out << "      case " << sh.prev << " in\n";
      for (const std::string& arm : arms) out << "        " << arm << "\n";
      out << "      esac\n";
    }
    if (c.name.empty()) {
      // The program takes options, or a command as its first word.
      out << "      if " << sh.firstWord << "; then\n"
          << "        " << sh.offer("help " + everyCommand) << "; return\n"
          << "      fi\n";
    }
    out << "      " << sh.setOptions << Joined(OptionNames(c), " ") << ")";
    if (c.arguments == Completes::kFiles || c.arguments == Completes::kDirectories)
      out << " arguments=" << ArgumentWord(c.arguments);
    out << " ;;\n";
  }
  out << "    help)\n"
      << "      " << sh.secondWord << " && " << sh.offer(everyCommand) << "\n"
      << "      return ;;\n"
      << "    *) return ;;\n"
      << "  esac\n"
      << sh.end;
  return out.str();
}

std::string BashOffer(const std::string& words) {
  return "COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))";
}

std::string ZshOffer(const std::string& words) { return "compadd -- " + words; }

}  // namespace

Completes CompletionOfTypeName(const std::string& typeName) {
  // The type name may carry a validator's description after a colon.
  const std::string name = typeName.substr(0, typeName.find_first_of(":."));
  if (name == "PATH" || name == "FILE" || name == "BASE" || name == "OUT") return Completes::kFiles;
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "DIR") == 0)
    return Completes::kDirectories;
  return Completes::kNothing;
}

CompletedCommand DescribeForCompletion(const CommandLine& line) {
  CompletedCommand c;
  c.name = line.Name();
  const CLI::App& app = line.App();
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_positional() && !o->nonpositional()) {
      c.arguments = CompletionOfTypeName(o->get_name());
      continue;
    }
    CompletedOption option;
    option.name =
        !o->get_lnames().empty() ? "--" + o->get_lnames().front() : "-" + o->get_snames().front();
    option.takesValue = o->get_expected_max() != 0;
    if (option.takesValue) {
      const auto choices = line.AllChoices().find(option.name);
      if (choices != line.AllChoices().end()) {
        option.value = Completes::kWords;
        option.words = choices->second;
      } else {
        option.value = CompletionOfTypeName(o->get_type_name());
      }
    }
    c.options.push_back(option);
  }
  std::sort(c.options.begin(), c.options.end(),
            [](const CompletedOption& a, const CompletedOption& b) { return a.name < b.name; });
  return c;
}

std::string BashCompletion(const std::vector<CompletedCommand>& commands) {
  Shell sh;
  sh.header =
      "# bash completion for orvelt: its commands, each command's options and the\n"
      "# words they take, as the program declares them. Printed by orvelt-completions\n"
      "# (built with the program: `orvelt-completions bash`); do not edit.\n\n";
  sh.start =
      "_orvelt() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  local command= options= arguments=\n"
      "  # A command is the first word; the program's own options come without one.\n"
      "  if ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[1]} != -* ]]; then\n"
      "    command=${COMP_WORDS[1]}\n"
      "  fi\n"
      "  case $command in\n";
  sh.prev = "$prev";
  sh.firstWord = "((COMP_CWORD == 1)) && [[ $cur != -* ]]";
  sh.secondWord = "((COMP_CWORD == 2))";
  sh.offer = BashOffer;
  sh.files = "COMPREPLY=($(compgen -f -- \"$cur\"))";
  sh.dirs = "COMPREPLY=($(compgen -d -- \"$cur\"))";
  sh.setOptions = "options=(";
  sh.end =
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"${options[*]}\" -- \"$cur\"))\n"
      "  elif [[ $arguments == files ]]; then\n"
      "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "  elif [[ $arguments == dirs ]]; then\n"
      "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
      "  fi\n"
      "}\n\n"
      "complete -F _orvelt orvelt\n";
  return Script(sh, commands);
}

std::string ZshCompletion(const std::vector<CompletedCommand>& commands) {
  Shell sh;
  sh.header =
      "#compdef orvelt\n"
      "# zsh completion for orvelt: its commands, each command's options and the\n"
      "# words they take, as the program declares them. Printed by orvelt-completions\n"
      "# (built with the program: `orvelt-completions zsh`); do not edit.\n\n";
  sh.start =
      "_orvelt() {\n"
      "  local prev=${words[CURRENT-1]} command= arguments=\n"
      "  local -a opts\n"
      "  # A command is the first word; the program's own options come without one.\n"
      "  if ((CURRENT > 2)) && [[ ${words[2]} != -* ]]; then\n"
      "    command=${words[2]}\n"
      "  fi\n"
      "  case $command in\n";
  sh.prev = "$prev";
  sh.firstWord = "((CURRENT == 2)) && [[ $PREFIX != -* ]]";
  sh.secondWord = "((CURRENT == 3))";
  sh.offer = ZshOffer;
  sh.files = "_files";
  sh.dirs = "_files -/";
  sh.setOptions = "opts=(";
  sh.end =
      "  if [[ $PREFIX == -* ]]; then\n"
      "    compadd -- $opts\n"
      "  elif [[ $arguments == files ]]; then\n"
      "    _files\n"
      "  elif [[ $arguments == dirs ]]; then\n"
      "    _files -/\n"
      "  fi\n"
      "}\n\n"
      "# Loaded by compinit the file is the completion function; sourced (as the\n"
      "# tests do) it only defines it.\n"
      "[[ ${zsh_eval_context[-1]} == loadautofunc ]] && _orvelt \"$@\"\n";
  return Script(sh, commands);
}

}  // namespace orvelt::cli
