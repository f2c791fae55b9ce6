/*
 * Answers a parts list line by line from the device tables and hands each answer to a writer.
 * AnswerBom tries the part-number cells for an exact match, falls back to suggestions, then reads
 * package and footnotes while the database still stands on the device found. Decide turns those
 * facts into a decision with review reasons, and Quantities adds need and cost; Quantities relies
 * on the quantity and not-placed flag that Decide sets. Totals gather in a BomSummary that the
 * writer gets at the end. AnswerBomBytes runs the same path in memory, with an HTTP-style status
 * for failures.
 */
#include "query/bom_answer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "query/bom_output.h"
#include "query/query_output.h"
#include "query/query_records.h"

namespace orvelt::query {

namespace {

// The cell that holds the package, read both for a line's answer and for its suggestions; the two
// must stay the same column to be comparable.
constexpr int kPackageColumn = 5;

// Footnotes that say the device is on its way out or not yet in.
bool LifecycleNote(const std::string& note) {
  // The note is upper-cased first, so the words in the list must be upper case too or they never
  // match.
  const std::string upper = Upper(note);
  for (const char* words :
       {"NOT FOR NEW DESIGN", "OBSOLETE", "DISCONTINUED", "END OF LIFE", "LAST TIME BUY",
        "NOT RECOMMENDED", "CONSULT FACTORY", "SAMPLES ONLY", "PRELIMINARY", "NRND", "EOL"}) {
    if (upper.find(words) != std::string::npos) return true;
  }
  return false;
}

// Letters and digits, for comparing packages written differently (TO-92, TO92).
std::string PackageKey(const std::string& text) {
  std::string key;
  // The unsigned char matters: isalnum is undefined for a negative char, which bytes above 127 can
  // be.
  for (unsigned char c : Upper(text)) {
    if (std::isalnum(c) != 0) key.push_back(static_cast<char>(c));
  }
  return key;
}

// Each table's footnote texts, read and sorted into lifecycle notes and
// others once, not for every line that uses them.
struct FootnoteText {
  std::string text;
  bool lifecycle = false;
};
struct FootnoteTexts {
  std::vector<std::vector<FootnoteText>> byTable;
  std::vector<bool> read;
  const std::vector<FootnoteText>& Of(QueryDatabase& db, int table) {
    // Fills the entry for a table on its first use. The texts come from the table the database is
    // on now, not from the number given, so the caller must pass the current table's number. The
    // reference returned lasts only until a later call grows byTable.
    const auto t = static_cast<std::size_t>(table);
    if (t >= read.size()) {
      read.resize(t + 1, false);
      byTable.resize(t + 1);
    }
    if (!read[t]) {
      // Marked apart from the texts, so that a table without footnotes is not read again for each
      // line.
      read[t] = true;
      const int count = std::min<int>(db.Table().FootnoteCount(), 24);
      for (int i = 1; i <= count; ++i) {
        // Footnote numbers start at 1 and the vector at 0. Empty texts are stored too: skipping
        // one would shift every later note onto the wrong number.
        FootnoteText note{Trim(Displayed(db.Table().HeadingText(0, i)))};
        note.lifecycle = LifecycleNote(note.text);
        byTable[t].push_back(std::move(note));
      }
    }
    return byTable[t];
  }
};

// The device's package and footnotes, read while the lookup's table is still on it.
void ReadDevice(QueryDatabase& db, BomLineAnswer& a, FootnoteTexts& texts) {
  // Must run right after the Build that found the device, because the row, link code and footnotes
  // are taken from the table the database is on.
  const PartRecord& r = a.record;
  a.package = Trim(Displayed(db.Cells().CellText(r.row, kPackageColumn)));
  const int link = db.Table().LinkCode();
  // Only a replacement can need several pieces: link code 2 or 3 is the count itself, and any
  // other code or match counts as one.
  a.pieces = r.match == MatchKind::kReplacement && (link == 2 || link == 3) ? link : 1;
  // Only which footnotes the row uses: their texts are the table's.
  db.Cells().ResetFootnotes();
  // Marks the footnotes this row uses. The reset before it keeps marks of an earlier row from
  // being credited to this device.
  db.Cells().CollectRowFootnotes(r.row);
  const std::vector<FootnoteText>& notes = texts.Of(db, db.Table().Table());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].text.empty() || !db.Cells().FootnoteUsed(static_cast<int>(i) + 1)) continue;
    // A lifecycle note later forces a review, while other notes are only carried along. Several
    // texts in one field are joined, as in "OBSOLETE; PRELIMINARY".
    std::string& field = notes[i].lifecycle ? a.lifecycle : a.notes;
    if (!field.empty()) field += "; ";
    field += notes[i].text;
  }
}

// Suggestions a buyer can use: the same kind of device as the best one
// (its family), and a digit core of at least four digits when another
// maker's letters are all that differ; each with its package and price.
void KeepLikeSuggestions(QueryDatabase& db, PartRecords& records, BomLineAnswer& a) {
  std::vector<Suggestion>& all = a.record.suggestions;
  if (all.empty()) return;
  // The digits of the core, from the first digit on (74HC00N: four).
  auto digits = [](const std::string& number) {
    std::size_t n = 0;
    for (char c : number) n += std::isdigit(static_cast<unsigned char>(c)) != 0 ? 1 : 0;
    return n;
  };
  std::vector<Suggestion> kept;
  std::string bestFamily;
  for (Suggestion& s : all) {
    // With so few digits a shared core says little: LM317 has three and is dropped, 74HC00N has
    // four and stays.
    if (s.rule == MatchRule::kOtherMakerPrefix && digits(s.number) < 4) continue;
    // Looked up by its replacement when it has one, so family, package and price are those of the
    // device a buyer would get. The false asks for no further suggestions.
    PartRecord device = records.Build(s.replacement.empty() ? s.number : s.replacement, false);
    if (!device.Found()) continue;
    // The first suggestion that can be found sets the family. One that fails the lookup is skipped
    // before this and does not decide it.
    if (kept.empty())
      bestFamily = device.family;
    else if (device.family != bestFamily)
      continue;
    // Added in step with kept, so fact i belongs to suggestion i. The cell has to be read before
    // the next Build moves the database to another device.
    a.suggestionFacts.emplace_back(Trim(Displayed(db.Cells().CellText(device.row, kPackageColumn))),
                                   device.price100);
    kept.push_back(std::move(s));
  }
  all = std::move(kept);
  // With every suggestion dropped, the line counts as not found in the summary rather than as
  // suggested with nothing to show.
  if (all.empty() && a.record.match == MatchKind::kSuggested) a.record.match = MatchKind::kNotFound;
}

// The suggestion the buyer chose for this line, when it is one of the
// line's own: the record becomes the chosen device's.
bool TakeAccepted(PartRecords& records, const BomAnswerOptions& options, int line,
                  BomLineAnswer& a) {
  // Choices are keyed by the line's number in the list. False leaves the record as it was, and the
  // caller then skips ReadDevice.
  const auto chosen = options.accepted.find(line);
  if (chosen == options.accepted.end()) return false;
  for (const Suggestion& s : a.record.suggestions) {
    if (s.number != chosen->second) continue;
    PartRecord r = records.Build(s.number, false);
    if (!r.Found()) return false;
    // Build was given the suggestion's number, so what the list really said is put back here.
    r.typed = a.record.typed;
    // Moved out before the record is overwritten, since the suggestions live inside it. The loop
    // must not go on after this.
    a.offered = std::move(a.record.suggestions);
    a.record = std::move(r);
    a.accepted = chosen->second;
    a.answeredBy = "suggestion accepted";
    return true;
  }
  return false;
}

// placed: the designators the line lists.
void Decide(BomLineAnswer& a, const BomLine& line, const BomColumns& columns, std::size_t placed) {
  // Collects reasons for review first and derives the decision from them: a found device is a
  // drop-in only while the review list is empty. An absent column or a short row reads as an empty
  // cell.
  const PartRecord& r = a.record;
  auto cell = [&](std::size_t c) -> const std::string& {
    static const std::string kNone;
    return c != kNoColumn && c < line.fields.size() ? line.fields[c] : kNone;
  };
  if (r.match == MatchKind::kEmpty) {
    a.decision = BomDecision::kEmpty;
  } else if (!r.Found()) {
    a.decision = BomDecision::kNotFound;
  } else {
    // The tests run from worst to best, so the gravest risk wins: pin "No" with electrical "FE"
    // reports "not pin-compatible". Only "drop-in" passes without review.
    if (r.match == MatchKind::kReplacement) {
      if (r.pin == "No")
        a.risk = "not pin-compatible";
      else if (r.electrical == "FE")
        a.risk = "functional equivalent only";
      else if (r.pin == "*")
        a.risk = "pin-compatible on the primary pins only";
      else if (r.pin == "Yes" && r.electrical == "I")
        a.risk = "drop-in";
      else if (r.pin == "Yes" && r.electrical == "E")
        a.risk = "pin-compatible but electrically different";
      else
        a.risk = "compatibility not stated";
      if (a.risk != "drop-in") a.review.push_back(a.risk);
      if (a.pieces > 1) a.review.push_back(std::to_string(a.pieces) + " pieces replace one");
    }
    if (!a.lifecycle.empty()) a.review.push_back(a.lifecycle);
    const std::string& wanted = cell(columns.package);
    // Either key may contain the other, so TO-92 against TO92-3 (TO92 in TO923) passes, while
    // SOIC-8 against DIP-8 asks for a review. A package missing on either side is no conflict.
    if (!wanted.empty() && !a.package.empty()) {
      const std::string w = PackageKey(wanted), p = PackageKey(a.package);
      if (!w.empty() && !p.empty() && w.find(p) == std::string::npos &&
          p.find(w) == std::string::npos) {
        a.review.push_back("package " + a.package + " where the list says " + wanted);
      }
    }
    if (!a.loose.empty()) a.review.push_back("matched " + a.loose);
    a.decision = a.review.empty() ? BomDecision::kDropIn : BomDecision::kReview;
  }
  // Fit: a DNP column marks lines not placed; a Fitted column those it says No to.
  const std::string fit = Upper(Trim(cell(columns.fit)));
  // An empty cell leaves the flag alone, and a word in neither list means placed. DNP and DNI
  // stand in both lists because they mean "not placed" under either kind of heading.
  if (columns.fit != kNoColumn && !fit.empty()) {
    const bool yes = fit == "YES" || fit == "Y" || fit == "X" || fit == "1" || fit == "TRUE" ||
                     fit == "JA" || fit == "OUI" || fit == "SI" || fit == "SÌ" || fit == "DNP" ||
                     fit == "DNI";
    const bool no = fit == "NO" || fit == "N" || fit == "0" || fit == "FALSE" || fit == "NEIN" ||
                    fit == "NON" || fit == "NF" || fit == "NOFIT" || fit == "DNP" || fit == "DNI" ||
                    fit == "NOT FITTED";
    a.dnp = columns.fitMeansFitted ? no : yes;
  }
  // The count of designators against the quantity.
  a.quantity = QuantityNumber(cell(columns.quantity));
  // Compared only when both numbers exist and the line is placed, so dnp has to be settled above.
  // Three designators with a quantity of 4 give "3 designators where Qty is 4".
  if (a.quantity && placed > 0 && std::fabs(*a.quantity - static_cast<double>(placed)) > 1e-9 &&
      !a.dnp) {
    // Most lines of a real list land here; printf's %g is formatted by to_chars.
    char qty[32];
    // Six significant digits, so 2.5 stays "2.5" and 4 has no decimals. to_chars writes no
    // terminating NUL; the length comes from the end pointer.
    char* end =
        std::to_chars(qty, qty + sizeof qty, *a.quantity, std::chars_format::general, 6).ptr;
    std::string text = std::to_string(placed);
    text += " designators where Qty is ";
    text.append(qty, static_cast<std::size_t>(end - qty));
    a.review.push_back(std::move(text));
    // Only a drop-in is lowered. A line not found keeps its decision and just carries the extra
    // reason.
    if (a.decision == BomDecision::kDropIn) a.decision = BomDecision::kReview;
  }
}

void Quantities(BomLineAnswer& a, const BomColumns& columns, std::size_t placed, int build) {
  // Pieces per board: the quantity if it could be read; without a quantity column the number of
  // designators, or 1 if there are none; with a column whose cell is unreadable, 0.
  const double each = a.quantity ? *a.quantity
                      : columns.quantity == kNoColumn
                          ? (placed > 0 ? static_cast<double>(placed) : 1.0)
                          : 0.0;
  // For an unknown device with an unreadable quantity, need stays unset, so it adds nothing to the
  // pieces in the summary.
  if (!a.record.Found() && !a.quantity && columns.quantity != kNoColumn) return;
  // For example, 3 per board, 10 boards and a replacement of 2 pieces need 60. A line not placed
  // needs 0 but still gets its unit price.
  a.need = a.dnp ? 0.0 : each * build * a.pieces;
  a.unitPrice = a.record.Found() ? PriceNumber(a.record.price100) : std::nullopt;
  if (a.unitPrice) a.extended = *a.need * *a.unitPrice;
}

}  // namespace

std::string_view DecisionName(BomDecision d) {
  switch (d) {
    case BomDecision::kDropIn:
      return "drop-in";
    case BomDecision::kReview:
      return "review";
    case BomDecision::kNotFound:
      return "not-found";
    case BomDecision::kEmpty:
      return "empty";
  }
  // A value matching no case gives an empty name.
  return "";
}

// Strips dollar and euro signs and spaces and takes a comma as the decimal point: "$1,25" is 1.25.
// Any other character, a minus sign included, means no price. The three odd bytes are the euro
// sign in UTF-8.
std::optional<double> PriceNumber(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.')
      digits.push_back(c);
    else if (c == ',')
      digits.push_back('.');
    else if (c != '$' && c != ' ' && c != '\xE2' && c != '\x82' && c != '\xAC')
      return std::nullopt;
  }
  if (digits.empty() || digits == ".") return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be one number. "1,234.50" becomes "1.234.50", parsing stops at the second
  // point, and the result is no price instead of 1.234.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<double> QuantityNumber(const std::string& text) {
  std::string t = Trim(text);
  for (char& c : t) {
    if (c == ',') c = '.';
  }
  if (t.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The end test refuses trailing text such as "10 pcs". from_chars also accepts a minus sign,
  // "inf" and "nan", which the last two tests turn away.
  if (ec != std::errc() || end != t.data() + t.size() || value < 0 || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Empty lines are not misses, as nothing was asked there.
std::size_t BomSummary::Missed() const {
  return matches[static_cast<std::size_t>(MatchKind::kSuggested)] +
         matches[static_cast<std::size_t>(MatchKind::kNotFound)] +
         matches[static_cast<std::size_t>(MatchKind::kNoReplacement)];
}

std::string BomSummary::MatchLine() const {
  // The counters are indexed by the enumerator's value, so a new kind of match needs a slot in the
  // array as well as a place in this line.
  auto n = [&](MatchKind k) { return std::to_string(matches[static_cast<std::size_t>(k)]); };
  return std::to_string(lines) + " lines read: " + n(MatchKind::kMaker) + " maker, " +
         n(MatchKind::kReplacement) + " replacement, " + n(MatchKind::kSuggested) + " suggested, " +
         n(MatchKind::kNotFound) + " not found, " + n(MatchKind::kNoReplacement) +
         " no replacement, " + n(MatchKind::kEmpty) + " empty";
}

// Label and value pairs in the order they are shown. Sheet, header row, skipped lines and limited
// suggestions appear only when there is something to tell.
std::vector<std::pair<std::string, std::string>> BomSummary::Facts() const {
  auto d = [&](BomDecision k) { return std::to_string(decisions[static_cast<std::size_t>(k)]); };
  std::vector<std::pair<std::string, std::string>> facts;
  facts.emplace_back("File", file);
  if (!sheet.empty()) facts.emplace_back("Sheet", sheet);
  if (headerLine > 0) facts.emplace_back("Header row", std::to_string(headerLine));
  facts.emplace_back("Part-number column",
                     column + (columnReason.empty() ? "" : " (" + columnReason + ")"));
  facts.emplace_back("Lines answered", std::to_string(lines));
  facts.emplace_back("Drop-in", d(BomDecision::kDropIn));
  facts.emplace_back("Need review", d(BomDecision::kReview));
  facts.emplace_back("Not found", d(BomDecision::kNotFound));
  facts.emplace_back("Empty", d(BomDecision::kEmpty));
  facts.emplace_back("Not placed (DNP)", std::to_string(dnp));
  facts.emplace_back("Boards built", std::to_string(build));
  char totalText[64];
  std::snprintf(totalText, sizeof totalText, "%.2f", total);
  facts.emplace_back("Total at the 100-piece price",
                     std::string(totalText) + " (" + std::to_string(priced) + " lines priced, " +
                         std::to_string(unpriced) + " without a price)");
  if (skippedCount > 0) facts.emplace_back("Lines skipped", std::to_string(skippedCount));
  if (unranked > 0) {
    facts.emplace_back("Suggestions limited", std::to_string(unranked) + " misses past the first " +
                                                  std::to_string(rankLimit) +
                                                  " were given no suggestions");
  }
  for (const auto& w : warnings) facts.emplace_back("Warning", w);
  return facts;
}

std::function<bool(const std::string&)> ExactTest(PartRecords& records, const BomRun& run) {
  // Holds records by reference, so that object must outlive the returned function; run is copied.
  // If run does not do the work, the number counts as not found.
  return [&records, run](const std::string& number) {
    bool found = false;
    run([&] { found = records.Build(number, false).Found(); });
    return found;
  };
}

bool AnswerBom(QueryDatabase& db, BomInput& input, const BomAnswerOptions& options,
               BomWriter& writer, BomSummary& summary, const BomRun& run, std::string& problem,
               const std::function<void(std::size_t)>& progress) {
  // Returns false with the reason in problem when the writer or the database fails. The summary
  // then covers only the lines handled so far.
  summary.file = input.Name();
  summary.kind = input.Kind();
  summary.sheet = input.Sheet();
  summary.headerLine = input.HeaderLine();
  const BomColumns& columns = input.Columns();
  summary.column = input.PlainList() ? "the list" : input.Headers()[columns.part];
  summary.columnReason = input.ColumnReason();
  summary.warnings = input.Warnings();
  summary.skipped = input.Skipped();
  summary.skippedCount = input.SkippedCount();
  summary.build = options.build;
  summary.rankLimit = options.maxRankedMisses;

  PartRecords records(db, options.startTable);
  if (!writer.Begin(input)) {
    problem = writer.Problem();
    return false;
  }
  BomLine line;
  // Counts the misses that got suggestions over the whole list, not per line.
  std::size_t ranked = 0;
  FootnoteTexts footnotes;
  std::vector<std::pair<std::size_t, std::string>> tries;  // kept from line to line
  while (input.Next(line)) {
    BomLineAnswer a;
    bool ok = true;
    // All database work for a line goes through run in one piece. A return inside the function
    // leaves only this work, and the line is still decided and written below.
    const bool work = run([&] {
      // The chosen column's value (each alternate in turn), then the other
      // part-number columns', until one answers exactly.
      tries.clear();
      auto add = [&](std::size_t c) {
        if (c >= line.fields.size()) return;
        const std::string& cell = line.fields[c];
        // "BC547, BC548" is tried as two numbers. A slash counts only with spaces around it, so
        // one inside a number does not split it here.
        if (cell.find_first_of(",;|\n") != std::string::npos ||
            cell.find(" / ") != std::string::npos) {
          for (auto& alternate : Alternates(cell)) tries.emplace_back(c, std::move(alternate));
          return;
        }
        // One number, as Alternates would give it, without its vector.
        const std::size_t from = cell.find_first_not_of(" \t");
        if (from == std::string::npos)
          tries.emplace_back(c, cell);
        else
          tries.emplace_back(c, cell.substr(from, cell.find_last_not_of(" \t") - from + 1));
      };
      add(columns.part);
      if (!input.PlainList()) {
        for (const std::size_t c : columns.fallbacks) add(c);
      }
      // The whole cell, not one alternate: this is what the suggestions are sought for and what
      // the record reports as typed.
      const std::string typed = columns.part < line.fields.size() ? line.fields[columns.part] : "";
      for (const auto& [c, number] : tries) {
        if (Trim(number).empty()) continue;
        // No suggestions are asked for here; the first exact hit ends the search and leaves the
        // database on that device for ReadDevice.
        PartRecord r = records.Build(number, false);
        if (r.Found()) {
          a.record = std::move(r);
          a.answeredBy = input.Headers()[c];
          break;
        }
      }
      if (!a.record.Found()) {
        // The line's own value, with suggestions (within the bound).
        const bool rank = ranked < options.maxRankedMisses;
        a.record = records.Build(typed, rank);
        // With a bound of 2, the first two misses get suggestions and the third counts as
        // unranked. Empty lines use up none of the bound.
        if (a.record.match != MatchKind::kEmpty && !a.record.Found()) {
          if (rank)
            ++ranked;
          else
            ++summary.unranked;
        }
        if (options.loose && a.record.match == MatchKind::kSuggested) {
          // Only the rules that take off punctuation and ordering suffixes.
          for (const Suggestion& s : a.record.suggestions) {
            if (s.rule != MatchRule::kPunctuation && s.rule != MatchRule::kSuffix) continue;
            PartRecord r = records.Build(s.number, false);
            if (!r.Found()) continue;
            // Built before the move below, because s lies inside the record that is about to be
            // replaced; for the same reason the loop ends at once. A loose match always ends as a
            // review, through this text.
            a.loose = "as " + s.number + " (" + s.reason + ")";
            r.typed = typed;
            a.record = std::move(r);
            break;
          }
        }
        if (!a.record.Found()) {
          a.answeredBy = input.PlainList() ? "" : input.Headers()[columns.part];
          KeepLikeSuggestions(db, records, a);
          // Without an accepted suggestion no device is found, so there is no package or footnote
          // to read. When one is accepted, its Build was the last, as ReadDevice needs.
          if (!TakeAccepted(records, options, line.line, a)) return;
        } else {
          a.answeredBy = input.PlainList() ? "" : input.Headers()[columns.part];
        }
      }
      ReadDevice(db, a, footnotes);
    });
    if (!work) {
      problem = db.Error();
      return false;
    }
    const std::size_t placed =
        columns.designators != kNoColumn && columns.designators < line.fields.size()
            ? DesignatorCount(line.fields[columns.designators])
            : 0;
    Decide(a, line, columns, placed);
    Quantities(a, columns, placed, options.build);
    ++summary.lines;
    ++summary.matches[static_cast<std::size_t>(a.record.match)];
    ++summary.decisions[static_cast<std::size_t>(a.decision)];
    if (a.dnp) ++summary.dnp;
    // A line not placed but with a price counts as priced and adds 0; one without a price counts
    // in neither number.
    if (a.extended) {
      ++summary.priced;
      summary.total += *a.extended;
    } else if (a.record.Found() && !a.dnp) {
      ++summary.unpriced;
    }
    if (a.need) summary.pieces += *a.need;
    ok = writer.Write(line, a);
    if (!ok) {
      problem = writer.Problem();
      return false;
    }
    if (progress) progress(summary.lines);
  }
  if (!writer.Finish(summary)) {
    problem = writer.Problem();
    return false;
  }
  return true;
}

}  // namespace orvelt::query

namespace orvelt::query {

namespace {

// The workbook library writes files: a private one, removed when done.
class ScratchFile {
 public:
  // mkstemp creates the file and writes the real name over the XXXXXX in pattern. The descriptor
  // is closed at once because the workbook is written and read by path. On failure the path stays
  // empty, and the destructor then removes nothing.
  ScratchFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : P_tmpdir) + "/orvelt-bom-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
      close(fd);
      path_ = pattern;
    }
  }
  ~ScratchFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  // A copy would remove the same file a second time, perhaps while the other still uses it.
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

// Reports failure through status and problem, and leaves status untouched on success.
void AnswerBomBytes(QueryDatabase& db, const std::string& bytes, const std::string& name,
                    const BomReadOptions& read, const BomAnswerOptions& options, BomFormat format,
                    bool withSummary, BomHttpAnswer& answer) {
  // Already inside the engine's run: work goes straight to the database.
  const BomRun run = [](const std::function<void()>& work) {
    work();
    return true;
  };
  // Serves the reader's exact test, which keeps a reference to it, so it is declared before the
  // input. AnswerBom makes its own records for the answers.
  PartRecords scorer(db, options.startTable);
  BomReadOptions withScore = read;
  withScore.exact = ExactTest(scorer, run);
  BomInput input;
  if (!input.OpenBytes(bytes, name, withScore)) {
    answer.problem = input.Error();
    // 413 is for a list with too many lines; any other input that cannot be opened is a 400.
    answer.status = input.TooManyLines() ? 413 : 400;
    return;
  }
  std::ostringstream out;
  // Declared before the writer, so the writer is destroyed first and the file is removed after it.
  // Made for every format, but a failure matters only for a workbook.
  ScratchFile workbook;
  if (format == BomFormat::kXlsx && workbook.Path().empty()) {
    answer.problem =
        std::string("cannot make a scratch file for the workbook: ") + std::strerror(errno);
    answer.status = 500;
    return;
  }
  std::unique_ptr<BomWriter> writer = format == BomFormat::kXlsx ? MakeXlsxWriter(workbook.Path())
                                      : format == BomFormat::kCsv
                                          ? MakeCsvWriter(out, DialectOf(input))
                                          : MakeStreamWriter(format, out, false, withSummary);
  std::string problem;
  if (!AnswerBom(db, input, options, *writer, answer.summary, run, problem)) {
    answer.problem = "cannot write the report: " + problem;
    answer.status = 500;
    return;
  }
  if (format == BomFormat::kXlsx) {
    std::ifstream in(workbook.Path(), std::ios::binary);
    answer.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A failed open sets the fail state without end-of-file, and that is what this catches; the
    // body is then empty.
    if (!in.good() && !in.eof()) {
      answer.problem = "cannot read the workbook back";
      answer.status = 500;
    }
  } else {
    answer.body = out.str();
  }
}

}  // namespace orvelt::query
