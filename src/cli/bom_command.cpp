/*
 * Reads a bill of materials, answers its lines from the parts database and writes them as CSV,
 * JSON, text or a workbook. RunBomCommand settles the output form first, then opens the database,
 * the number index and the input in that order, because the input reader needs the database to
 * recognise a part-number column. The answers then pass through one BomWriter, either to standard
 * output or to a temporary file that takes its final name once it is complete. Messages, progress
 * and the closing summary go to standard error, so they don't mix with redirected answers. The
 * exit code comes from the summary that the answering fills in.
 */
#include "cli/bom_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "cli/command_line.h"
#include "cli/query_commands.h"
#include "cli/temporary_output.h"
#include "query/bom_answer.h"
#include "query/bom_input.h"
#include "query/bom_output.h"
#include "query/number_index.h"
#include "query/part_record.h"
#include "query/query_answers.h"
#include "query/query_database.h"

namespace orvelt::cli {

namespace {

// The exit codes promised here are produced by the result lambda in RunBomCommand and by
// kBomNeedsReview; change them together.
constexpr char kBomHelp[] =
    "Reads a bill of materials and answers every line: whether the maker has the\n"
    "number (match maker), what replaces a competitor's number (replacement, with\n"
    "the compatibility of the pair), the closest numbers when neither matches\n"
    "(suggested), or not-found, no-replacement, empty. FILE (default: standard\n"
    "input) is CSV with a header row, separated by commas, semicolons or tabs, or a\n"
    "plain list of numbers, one a line. Every input column is kept, followed by\n"
    "match, orvelt_part, table, table_name, family, pin, electrical,\n"
    "compatibility, price_100 and suggestions. A summary goes to standard error.\n"
    "FILE may also be an .xlsx or .ods workbook (--sheet, else the sheet that\n"
    "scores best). The header row is found among the first 30 lines; the\n"
    "part-number column by its values and its name. Each line gets a decision\n"
    "(drop-in, review, not-found, empty), its risk, lifecycle, package, need\n"
    "and prices.\n"
    "Exit code: 0 every number matched as a drop-in, 1 any did not match, 3 all\n"
    "matched but some need review, 2 usage, input or data error.\n";

// A line of the progress bar only pays for itself on long lists.
constexpr std::size_t kProgressFrom = 2000;

// Every line answered, but some answers need an engineer's look.
constexpr int kBomNeedsReview = 3;

// Filled by the parser through references, so it must outlive the Parse call. Empty strings mean
// the option was not given, and table 0 means the same, since --table accepts numbers from 1.
struct BomOptions {
  std::string input;
  std::string column;
  std::string sheet;
  int build = 1;
  bool loose = false;
  std::string format;
  std::string out;
  std::string dataPath;
  int table = 0;
};

// One table serves both the lookup of a given --format and the words offered as its choices, so a
// form added here reaches both. Names match exactly, in lower case.
const std::map<std::string, query::BomFormat>& FormatNames() {
  static const std::map<std::string, query::BomFormat> kNames = {{"csv", query::BomFormat::kCsv},
                                                                 {"json", query::BomFormat::kJson},
                                                                 {"text", query::BomFormat::kText},
                                                                 {"xlsx", query::BomFormat::kXlsx}};
  return kNames;
}

// An unknown name returns false and leaves format as it was.
bool FormatFrom(const std::string& name, query::BomFormat& format) {
  const auto it = FormatNames().find(name);
  if (it == FormatNames().end()) return false;
  format = it->second;
  return true;
}

// --out's form from its name when --format does not say.
query::BomFormat FormatOfFile(const std::string& path) {
  // Both sides are upper-cased, so PARTS.XLSX counts as .xlsx. The size test comes first because a
  // path shorter than the ending would make the substr offset wrap around.
  auto ends = [&](const std::string& e) {
    return path.size() >= e.size() &&
           query::Upper(path.substr(path.size() - e.size())) == query::Upper(e);
  };
  if (ends(".xlsx")) return query::BomFormat::kXlsx;
  if (ends(".json")) return query::BomFormat::kJson;
  if (ends(".txt")) return query::BomFormat::kText;
  // Every other name, with or without an extension, gets CSV.
  return query::BomFormat::kCsv;
}

// Draws a bar over itself on standard error, for lists above kProgressFrom lines and when standard
// error is a terminal. Otherwise Step and End do nothing.
class Progress {
 public:
  explicit Progress(std::size_t total)
      : total_(total), on_(total > kProgressFrom && isatty(STDERR_FILENO) == 1) {}
  void Step(std::size_t done) {
    if (!on_) return;
    // on_ implies a total above 2000, so there is no division by zero here. With 4000 lines, done
    // = 1000 gives 25 percent and 10 of the 40 cells filled.
    const std::size_t percent = done * 100 / total_;
    // Redraws when the whole percentage changes, so a long list costs about a hundred writes
    // instead of one for each line.
    if (percent == shown_) return;
    shown_ = percent;
    constexpr std::size_t kWidth = 40;
    // done must not exceed total_: filled would pass kWidth and the unsigned kWidth - filled below
    // would wrap.
    const std::size_t filled = done * kWidth / total_;
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
              << percent << "% " << done << "/" << total_ << " lines" << std::flush;
  }
  void End() {
    // Returns to the start of the line and erases it, so the next message does not land on the
    // remains of the bar.
    if (on_) std::cerr << "\r\x1b[K" << std::flush;
  }

 private:
  std::size_t total_;
  bool on_;
  // No percentage in range equals 101, so the first Step draws even at 0 percent.
  std::size_t shown_ = 101;
};

// Returns false when the file cannot be read as well as when the write fails: inserting a buffer
// that yields no characters sets failbit on std::cout. The flag stays set, which lets
// RunCommandLine notice the failure afterwards.
bool CopyToStandardOutput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::cout << in.rdbuf();
  return static_cast<bool>(std::cout.flush());
}

}  // namespace

int RunBomCommand(int argc, char** argv) {
  CommandLine cli("bom", "[OPTIONS] [FILE|-]", kBomHelp);
  BomOptions o;
  std::vector<std::string> args;
  cli.App()
      .add_option("--column", o.column,
                  "the part-number column: a header's name or a\nnumber from 1; default: the "
                  "column whose values\nthe database knows best, else the first header\nthat reads "
                  "like one (part number, MPN ...)")
      ->type_name("NAME|N");
  cli.App()
      .add_option(
          "--sheet", o.sheet,
          "a workbook's sheet: its name or number from 1;\ndefault: the sheet that scores best")
      ->type_name("NAME|N");
  // A value outside 1 to 1000000 fails inside the parser and ends as a usage error.
  cli.App()
      .add_option("--build", o.build,
                  "boards built: need = Qty x N x pieces per\noriginal (default 1)")
      ->type_name("N")
      ->check(CLI::Range(1, 1000000));
  cli.App().add_flag("--loose", o.loose,
                     "a number that differs only in case, spaces,\ndashes, slashes or ordering "
                     "suffixes counts as\na match (what was taken off is recorded)");
  cli.App()
      .add_option("--format", o.format,
                  "csv, json, text or xlsx; default: from --out's\nname, else text on a terminal "
                  "and csv otherwise")
      ->type_name("FORMAT");
  std::vector<std::string> formats;
  for (const auto& [name, form] : FormatNames()) formats.push_back(name);
  cli.Choices("--format", std::move(formats));
  cli.App()
      .add_option("--out", o.out, "write FILE (whole or not at all) instead of\nstandard output")
      ->type_name("FILE");
  cli.AddTableOption(o.table, "start each lookup in table N (default 1)");
  cli.AddDataOption(o.dataPath);
  cli.AddArguments(args, "FILE");
  // The options hold their values from here on; --help ends with 0 and a bad option with 2, before
  // any data is opened.
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (args.size() > 1) return cli.Fail("give one FILE (or - for standard input)");
  if (!args.empty()) o.input = args[0];

  // True when the answers will be seen on a screen: it picks text as the default form, allows
  // colour and rules out a workbook.
  const bool terminalOut = o.out.empty() && isatty(STDOUT_FILENO) == 1;
  // This is the default; an explicit --format replaces it below. So --out list.json alone writes
  // JSON, while --out list.json --format csv writes CSV under that name.
  query::BomFormat format = !o.out.empty() ? FormatOfFile(o.out)
                            : terminalOut  ? query::BomFormat::kText
                                           : query::BomFormat::kCsv;
  if (!o.format.empty() && !FormatFrom(o.format, format)) {
    return cli.Fail("unknown format '" + o.format + "' (csv, json, text or xlsx)");
  }
  if (format == query::BomFormat::kXlsx && terminalOut) {
    return cli.Fail(
        "a workbook is no text for a terminal; give --out FILE.xlsx or redirect the output");
  }

  // The database first: the reader scores the columns by what it knows.
  query::QueryDatabase db;
  if (!db.Open(query::ResolveBaseName(o.dataPath))) {
    std::cerr << "orvelt bom: " << db.Error() << "\n";
    return kQueryError;
  }
  const int startTable = o.table == 0 ? 1 : o.table;
  std::string problem;
  // Two kinds of failure are kept apart: Run returning false is a database error worded by
  // db.Error(), while a non-empty problem says the table asked for does not exist.
  if (!db.Run([&] { problem = NoSuchTable(db, startTable); })) {
    std::cerr << "orvelt bom: " << db.Error() << "\n";
    return kQueryError;
  }
  if (!problem.empty()) {
    std::cerr << "orvelt bom: " << problem << "\n";
    return kQueryError;
  }
  // Every line is answered from the index of numbers, read a page at a
  // time; the closest matches of the misses are stored in it too.
  std::vector<std::string> notes;
  auto index = query::OpenNumberIndex(db, query::ResolveBaseName(o.dataPath), notes,
                                      query::IndexChecks::kAsRead);
  for (const std::string& note : notes) std::cerr << "orvelt bom: " << note << "\n";
  // A missing index is not an error by itself. The command stops when the database reports one,
  // and otherwise goes on without the index.
  if (!index && !db.Error().empty()) {
    std::cerr << "orvelt bom: " << db.Error() << "\n";
    return kQueryError;
  }
  if (index) db.ShareNumberIndex(index);
  // Since pages are checked as they are read, damage may show up at any time during the answering.
  // The destructor reports it on every return below. It must be declared after index, so that it
  // runs while the pointer is still valid.
  struct SayDamage {
    const query::NumberIndex* index;
    ~SayDamage() {
      if (index != nullptr && index->Damaged())
        std::cerr << "orvelt bom: " << index->Problem() << "\n";
    }
  } sayDamage{index.get()};
  // Wraps db.Run, so the column scoring and the answering both do their database work through it.
  const query::BomRun run = [&db](const std::function<void()>& work) { return db.Run(work); };
  query::PartRecords scorer(db, startTable);
  query::BomReadOptions read;
  read.column = o.column;
  read.sheet = o.sheet;
  read.exact = query::ExactTest(scorer, run);
  query::BomInput input;
  if (!input.Open(o.input, read)) {
    std::cerr << "orvelt bom: " << input.Error() << "\n";
    return kQueryError;
  }
  for (const auto& warning : input.Warnings()) std::cerr << "orvelt bom: " << warning << "\n";

  // A workbook is written to a file even for standard output; the others
  // stream to the file or to standard output.
  TemporaryOutput temporary;
  std::ofstream file;
  // True for a workbook even without --out, so from here on toFile does not mean that the user
  // named a file.
  const bool toFile = !o.out.empty() || format == query::BomFormat::kXlsx;
  if (toFile) {
    const std::string target = o.out.empty() ? std::string(P_tmpdir) + "/orvelt-bom.xlsx" : o.out;
    if (!temporary.Make(target, problem)) {
      std::cerr << "orvelt bom: " << problem << "\n";
      return kQueryError;
    }
    // The workbook writer takes the path itself, so file stays closed for that form.
    if (format != query::BomFormat::kXlsx)
      file.open(temporary.Path(), std::ios::binary | std::ios::trunc);
  }
  std::ostream& out = toFile ? static_cast<std::ostream&>(file) : std::cout;
  // Declared after file and temporary, so it is destroyed before the stream and path it was given.
  std::unique_ptr<query::BomWriter> writer;
  if (format == query::BomFormat::kXlsx)
    writer = query::MakeXlsxWriter(temporary.Path());
  else if (format == query::BomFormat::kCsv)
    writer = query::MakeCsvWriter(out, query::DialectOf(input));
  else
    writer = query::MakeStreamWriter(format, out, terminalOut && query::UseColour(STDOUT_FILENO));
  const std::string where =
      o.out.empty() ? (format == query::BomFormat::kXlsx ? "the workbook" : "standard output")
                    : o.out;
  query::BomSummary summary;
  // Evaluated when called, so it is meaningful once AnswerBom has filled summary. Misses outrank
  // reviews: one miss and two reviews give kQueryNotFound, no miss and two reviews give 3, and
  // neither gives kQueryFound.
  auto result = [&] {
    if (summary.Missed() > 0) return kQueryNotFound;
    return summary.decisions[static_cast<std::size_t>(query::BomDecision::kReview)] > 0
               ? kBomNeedsReview
               : kQueryFound;
  };
  auto writeFailed = [&]() {
    // The exit path tells a reader that went away from a failed write.
    if (!toFile) return result();
    // The writer's own words come first; errno is the fallback when it has none.
    const std::string why = !writer->Problem().empty() ? writer->Problem() : std::strerror(errno);
    std::cerr << "orvelt bom: " << where << ": cannot write: " << why << "\n";
    return kQueryError;
  };

  query::BomAnswerOptions options;
  options.startTable = startTable;
  options.build = o.build;
  options.loose = o.loose;
  Progress progress(input.LineCount());
  // False covers both a database failure and a failed write. The branch below tells them apart by
  // comparing problem with db.Error().
  const bool answered = query::AnswerBom(db, input, options, *writer, summary, run, problem,
                                         [&](std::size_t done) { progress.Step(done); });
  // Clears the bar before any message is printed, on success and failure alike.
  progress.End();
  if (!answered) {
    if (!db.Error().empty() && problem == db.Error()) {
      // What went to standard output stays a whole document (a JSON array
      // closed where it stands); a file is not published.
      if (!toFile) writer->Finish(summary);
      std::cerr << "orvelt bom: " << problem << "\n";
      return kQueryError;
    }
    return writeFailed();
  }
  if (toFile) {
    // Closing flushes the last buffered bytes, so a full disk can show up here and must be checked
    // before Commit. For a workbook the stream was never opened and close sets failbit, which is
    // why that form is left out of the test.
    file.close();
    if (format != query::BomFormat::kXlsx && file.fail()) return writeFailed();
    // Without --out the finished workbook is copied to standard output and not committed; with it,
    // Commit puts the temporary file in place under the name asked for.
    if (o.out.empty()) {
      if (!CopyToStandardOutput(temporary.Path())) return result();
    } else if (!temporary.Commit(problem)) {
      std::cerr << "orvelt bom: " << problem << "\n";
      return kQueryError;
    }
  }

  std::cerr << "orvelt bom: " << summary.MatchLine() << "\n";
  if (!input.PlainList()) {
    std::cerr << "orvelt bom: "
              << (summary.sheet.empty() ? "" : "sheet \"" + summary.sheet + "\", ")
              << "header on line " << summary.headerLine << ", part numbers from \""
              << summary.column << "\": " << summary.columnReason << "\n";
  }
  if (summary.skippedCount > 0) {
    std::string lines;
    std::size_t listed = 0;  // the title block above the header is one entry
    for (const auto& s : summary.skipped) {
      lines += (lines.empty() ? "" : ", ") + std::to_string(s.line) + " (" + s.why + ")";
      listed += s.line == 1 && summary.headerLine > 1 ? summary.headerLine - 1 : 1;
    }
    std::cerr << "orvelt bom: " << summary.skippedCount << " lines skipped: " << lines
              << (summary.skippedCount > listed ? ", ..." : "") << "\n";
  }
  const std::size_t review =
      summary.decisions[static_cast<std::size_t>(query::BomDecision::kReview)];
  char total[64];
  std::snprintf(total, sizeof total, "%.2f", summary.total);
  // The bare indexes 0 and 2 rely on the order of query::BomDecision, with drop-in first and not
  // found third. Reordering that enum would swap these counts silently.
  std::cerr << "orvelt bom: " << summary.decisions[0] << " drop-in, " << review << " need review, "
            << summary.decisions[2] << " not found; " << summary.dnp << " not placed; total "
            << total << " for " << summary.build << (summary.build == 1 ? " board" : " boards")
            << " (" << summary.unpriced << " answered lines without a price)\n";
  if (summary.unranked > 0) {
    std::cerr << "orvelt bom: " << summary.unranked << " misses past the first "
              << options.maxRankedMisses << " were given no suggestions\n";
  }
  return result();
}

}  // namespace orvelt::cli
