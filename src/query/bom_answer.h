// One way to answer a bill of materials, whoever asks (the command, the
// API, the upload page): the lines read from a BomInput, each answered with
// the lookup's record and a buyer's decision, given to a writer as they are
// answered, and a summary at the end.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/bom_input.h"
#include "query/part_record.h"
#include "query/query_database.h"

namespace orvelt::query {

// What a buyer does with the line.
enum class BomDecision {
  kDropIn,    // order it: the maker's number, or a replacement identical in pins and electrically
  kReview,    // answered, but an engineer should look (see the reasons)
  kNotFound,  // no exact answer (suggestions may be given)
  kEmpty,     // nothing typed
};
std::string_view DecisionName(BomDecision decision);

struct BomLineAnswer {
  PartRecord record;
  std::string answeredBy;  // the heading of the column whose value answered
  BomDecision decision = BomDecision::kEmpty;
  // drop-in, pin-compatible but electrically different, functional
  // equivalent only, not pin-compatible; "" when there is no replacement.
  std::string risk;
  std::string lifecycle;            // the device's notes such as "Not for new designs"
  std::string notes;                // the device's other footnotes
  std::string package;              // the answered device's
  std::vector<std::string> review;  // why the line needs a look
  bool dnp = false;                 // not placed: answered, left out of quantities and cost
  int pieces = 1;                   // the replacement's pieces for one original
  std::optional<double> quantity, need, unitPrice, extended;
  std::string loose;  // what --loose took off to match
  // Per suggestion kept: the suggested device's package and 100-piece price.
  std::vector<std::pair<std::string, std::string>> suggestionFacts;
  // A suggestion the buyer chose in place of the miss: its number, and the
  // suggestions the miss had (the record is then the chosen device's).
  std::string accepted;
  std::vector<Suggestion> offered;
};

// Ranking the closest numbers is most of what a miss costs (about 50 us on
// the stress database, the rest of its line about 16 us). A user's own
// command ranks this many; a request to the server, which shares its
// workers, far fewer: 1000 misses are about 50 ms.
inline constexpr std::size_t kMaxRankedMisses = 20000;
inline constexpr std::size_t kMaxRankedMissesPerRequest = 1000;
// Lines a request answers at most: the answer is held whole to be sent
// (some 700 bytes of JSON a line), where the command streams it.
inline constexpr std::size_t kMaxBomLinesPerRequest = 20000;

struct BomAnswerOptions {
  int startTable = 1;
  int build = 1;       // boards built: need = Qty x build x pieces
  bool loose = false;  // case, spaces, dashes, slashes and ordering suffixes count as a match
  // Misses ranked for suggestions at most; the rest are only not found.
  std::size_t maxRankedMisses = kMaxRankedMisses;
  // Suggestions chosen by the buyer, by the line's number in the file: such a
  // miss is answered with the chosen device, if it is one of its suggestions.
  std::map<int, std::string> accepted;
};

struct BomSummary {
  std::size_t lines = 0;
  std::array<std::size_t, 6> matches{};    // by MatchKind
  std::array<std::size_t, 4> decisions{};  // by BomDecision
  std::size_t dnp = 0;
  std::size_t priced = 0;    // lines with a price
  std::size_t unpriced = 0;  // answered lines without one
  double total = 0;          // the extended prices together
  double pieces = 0;         // the need together
  int build = 1;
  std::size_t unranked = 0;   // misses past maxRankedMisses: given no suggestions
  std::size_t rankLimit = 0;  // the answer's maxRankedMisses
  // Where the lines came from.
  std::string file, kind, sheet, column, columnReason;
  int headerLine = 0;
  std::vector<std::string> warnings;
  std::vector<BomSkipped> skipped;
  std::size_t skippedCount = 0;

  std::size_t Missed() const;
  // "12 lines read: 9 maker, ..." as the command has always said it.
  std::string MatchLine() const;
  // Plain sentences for the summary sheet and the page.
  std::vector<std::pair<std::string, std::string>> Facts() const;
};

class BomWriter;

// Runs work against the database: QueryDatabase::Run for the command, the
// work itself inside a server engine's Run. False when the database failed.
using BomRun = std::function<bool(const std::function<void()>&)>;

// False when the database failed (run returned false) or the writer did
// (problem says which). progress, when given, is told each line done.
bool AnswerBom(QueryDatabase& db, BomInput& input, const BomAnswerOptions& options,
               BomWriter& writer, BomSummary& summary, const BomRun& run, std::string& problem,
               const std::function<void(std::size_t)>& progress = {});

// The test the reader scores columns with: whether the lookup answers a
// number exactly.
std::function<bool(const std::string&)> ExactTest(PartRecords& records, const BomRun& run);

// A price as the database shows it ("1.14", "$0.15") as a number.
std::optional<double> PriceNumber(const std::string& text);
// A quantity as a list writes it ("4", "3,5" in a decimal-comma locale).
std::optional<double> QuantityNumber(const std::string& text);

}  // namespace orvelt::query

namespace orvelt::query {

enum class BomFormat;

// A bill of materials sent over HTTP (the API, the upload page): the same
// reader, answer and writers as the command, the body read where it is.
struct BomHttpAnswer {
  std::string body;     // the report in the format asked for
  std::string problem;  // why there is no report; body is then empty
  int status = 200;     // 400 for input refused, 413 for too many lines, 500 for a fault of ours
  BomSummary summary;
};

// Call inside QueryDatabase::Run. name: what messages call the input.
// format kJson with withSummary: {"lines": [...], "summary": {...}}.
void AnswerBomBytes(QueryDatabase& db, const std::string& bytes, const std::string& name,
                    const BomReadOptions& read, const BomAnswerOptions& options, BomFormat format,
                    bool withSummary, BomHttpAnswer& answer);

}  // namespace orvelt::query
