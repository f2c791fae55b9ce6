// Our queries against SQLite answering the same questions on the database's
// own SQLite export, both in the same run, on the sample and on the stress
// database (built by the bench_data target). Each pair is named
// DB/QUERY/ours and DB/QUERY/sqlite; bench/ratios.py divides them.
//
// Before a pair is timed both sides answer once and their answers are
// compared, so a pair never measures two different questions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "query/query_database.h"
#include "query/query_records.h"
#include "tables/text_rules.h"

namespace orvelt {
namespace {

namespace fs = std::filesystem;

// Owns one prepared statement for the life of a scope. Parameters are bound first, then one of the
// readers steps through the rows and resets the statement, so the same object can be bound and run
// again in a timing loop without a new prepare. Bound values outlast a reset, so a parameter that
// doesn't change needs binding just once.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    // A failed prepare leaves stmt_ null, so the throw has nothing to finalize, and the destructor
    // does not run for an object whose constructor threw. The SQL goes into the message because
    // many statements here are put together at run time.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same handle a second time.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's string may be a
    // temporary or change before the statement runs. The copy is part of what the warm loops time.
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, int v) {
    sqlite3_bind_int(stmt_, i, v);
    return *this;
  }
  // Runs the statement and collects column `column` of every row as int.
  std::vector<int> Ints(int column = 0) {
    std::vector<int> out;
    while (sqlite3_step(stmt_) == SQLITE_ROW) out.push_back(sqlite3_column_int(stmt_, column));
    // The reset ends the read and makes the parameters bindable again; binding to a statement that
    // has been stepped but not reset is an error in SQLite.
    sqlite3_reset(stmt_);
    return out;
  }
  // A NULL column and a result without rows both give an empty string; SqlColumn relies on this to
  // report a column it cannot find.
  std::string FirstText() {
    std::string out;
    if (sqlite3_step(stmt_) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt_, 0);
      if (text != nullptr) out = reinterpret_cast<const char*>(text);
    }
    sqlite3_reset(stmt_);
    return out;
  }
  // For callers that read several columns of every row themselves, as HashMap does. They take over
  // the duty of resetting the statement after the last step.
  sqlite3_stmt* Raw() { return stmt_; }
  // The first row's columns as ints; empty when there is no row.
  std::vector<int> FirstRow() {
    std::vector<int> out;
    if (sqlite3_step(stmt_) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt_); ++c)
        out.push_back(sqlite3_column_int(stmt_, c));
    }
    // Just one step was made, so the statement may still stand on a row; the reset gives up the
    // rest of the result.
    sqlite3_reset(stmt_);
    return out;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const std::string& sql) {
  // SQLite allocates this message, so it is copied into the exception's text and freed before the
  // throw. It can stay null, which the "?" covers.
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = sql + ": " + (error ? error : "?");
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

std::string TableName(int t) {
  // Pads to two digits: table 7 is table_07 and table 12 is table_12.
  return std::string(t < 10 ? "table_0" : "table_") + std::to_string(t);
}

// One criterion as the selection guide applies it, and its SQL form.
struct Criterion {
  // The column sits in the low five bits, so it must stay below 32. Operator 7 on column 3 is 7 *
  // 32 + 3 = 227, and 227 & 31 gives the column 3 back.
  int criterion = 0;  // operator << 5 | column
  CountedString text;
  // The field code of the value for operator 7, and 0 for every other operator.
  int picked = 0;
  std::string where;  // SQL condition with one parameter
  std::string order;  // SQL ordering term
  // The value as shown, without the marker that text carries for operator 7; it is bound to the
  // parameter in where, as a double when numeric is set.
  std::string sqlValue;
  bool numeric = false;
};

// A database open twice: through our engine and in SQLite.
class Pair {
 public:
  // The order of the steps matters. ChooseTables sets the table numbers that ChooseTexts reads,
  // and AddIndexes writes to the export, so it has to finish before the immutable connection
  // opens: SQLite takes an immutable file as unchanging and would not notice later writes.
  Pair(const std::string& name, const fs::path& base, const fs::path& sqliteFile)
      : name_(name), base_(base), sqliteFile_(sqliteFile) {
    if (!ours_.Open(base.string())) throw std::runtime_error(ours_.Error());
    // Write access is for the indexes and ANALYZE. Without SQLITE_OPEN_CREATE a missing file is an
    // error, not a new empty database.
    if (sqlite3_open_v2(sqliteFile.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqliteFile.string() + ": " + sqlite3_errmsg(db_));
    }
    ChooseTables();
    AddIndexes();
    ChooseTexts();
    immutable_ = OpenImmutable();
  }
  ~Pair() {
    // sqlite3_close refuses a connection that still has unfinalized statements. Every Statement
    // here is a local of the function that uses it, so none is left by now.
    sqlite3_close(immutable_);
    sqlite3_close(db_);
  }

  // The export opened read-only as a file that does not change: SQLite
  // then takes no file lock per query, a fair setting for a catalogue.
  sqlite3* OpenImmutable() const {
    // The caller owns the connection returned and must close it. The constructor keeps one for the
    // warm queries, and the cold lookups open and close one in each iteration.
    sqlite3* db = nullptr;
    const std::string uri = "file:" + sqliteFile_.string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
      // SQLite usually hands back a handle even when the open fails. It holds the error text, so
      // the message is copied first and the handle closed after.
      const std::string error = uri + ": " + sqlite3_errmsg(db);
      sqlite3_close(db);
      throw std::runtime_error(error);
    }
    return db;
  }
  const fs::path& Base() const { return base_; }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  const std::string& Name() const { return name_; }
  query::QueryDatabase& Ours() { return ours_; }
  sqlite3* Db() { return db_; }
  sqlite3* Immutable() { return immutable_; }
  CurrentTable& Table() { return ours_.Table(); }

  int largest = 0;           // the table with the most rows; current for every lookup
  int last = 0;              // the highest table with rows
  int xrefTable = 0;         // the highest table with cross references
  int largestXref = 0;       // the table with the most cross references
  CountedString ownPart;     // the middle row of the largest table
  CountedString lastPart;    // the last row of the last table
  CountedString competitor;  // the last entry of the highest cross-reference table
  CountedString partialText, competitorText;

  // Every number of the export, upper case, with the answer of the lookup
  // from the largest table: {cross reference, table, row}; the first in the
  // lookup's order (the current table's numbers, its cross references, the
  // other tables' numbers, every cross reference) wins.
  const std::unordered_map<std::string, std::vector<int>>& HashMap() {
    // Built on the first call and kept for the life of the Pair, so callers ask for it before
    // their timed loop. The keys are upper case and a find compares exactly, so a text to look up
    // must be upper case too.
    if (map_.empty()) {
      Statement all(
          db_,
          "SELECT upper(trim(part_number)), kind = 'competitor', device_table, coalesce(row, 0) "
          "FROM part_numbers ORDER BY device_table <> ?1, kind = 'competitor', device_table, row");
      // The comparison with ?1 is 0 for the largest table and 1 for the others, and 0 sorts first.
      // With table 5 the largest, the order is the numbers of table 5, its competitors' numbers,
      // the numbers of the other tables, then their competitors' numbers. try_emplace ignores a
      // key already present, so this order decides which answer a repeated number gets.
      all.Bind(1, largest);
      sqlite3_stmt* raw = all.Raw();
      while (sqlite3_step(raw) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        map_.try_emplace(key != nullptr ? key : "",
                         std::vector<int>{sqlite3_column_int(raw, 1), sqlite3_column_int(raw, 2),
                                          sqlite3_column_int(raw, 3)});
      }
      sqlite3_reset(raw);
    }
    return map_;
  }

  // The export's name of a column of the largest table, quoted.
  std::string SqlColumn(int column) {
    // The name comes back in double quotes, so SQL reads it as an identifier even if it holds
    // spaces or is a keyword. A column with no entry throws, which stops the registration of this
    // database's remaining pairs.
    Statement s(db_,
                "SELECT sql_column FROM columns WHERE device_table = ?1 AND column_number = ?2");
    const std::string out = s.Bind(1, largest).Bind(2, column).FirstText();
    if (out.empty()) throw std::runtime_error("no SQL column for column " + std::to_string(column));
    return "\"" + out + "\"";
  }

 private:
  void ChooseTables() {
    CurrentTable& t = Table();
    // Starting at -1 lets table 1 become the largest even when it has no rows. mostX starts at 0,
    // so largestXref stays 0 unless some table has a cross reference. The strict comparisons keep
    // the lower table on a tie: row counts 40, 90, 90, 0 give largest = 2 and last = 3.
    int most = -1, mostX = 0;
    for (int n = 1; n <= t.TableCountInDatabase(); ++n) {
      t.BindTable(n);
      if (t.RowCount() > most) most = t.RowCount(), largest = n;
      if (t.RowCount() > 0) last = n;
      if (t.CrossRefCount() > 0) xrefTable = n;
      if (t.CrossRefCount() > mostX) mostX = t.CrossRefCount(), largestXref = n;
    }
  }

  // The lookups compare with COLLATE NOCASE, and SQLite can use an index for that only if the
  // index has the same collation. IF NOT EXISTS lets a later run reuse the indexes an earlier one
  // left in the file.
  void AddIndexes() {
    Exec(db_,
         "CREATE INDEX IF NOT EXISTS part_numbers_nocase ON part_numbers(part_number COLLATE "
         "NOCASE)");
    Exec(db_,
         "CREATE INDEX IF NOT EXISTS competitors_nocase ON cross_references(competitor COLLATE "
         "NOCASE)");
    Exec(db_,
         "CREATE INDEX IF NOT EXISTS cross_references_table ON cross_references(device_table)");
    for (int n = 1; n <= Table().TableCountInDatabase(); ++n) {
      Table().BindTable(n);
      // Tables without rows get no index. BindTable has to come first, since RowCount speaks of
      // the bound table.
      if (Table().RowCount() == 0) continue;
      Exec(db_, "CREATE INDEX IF NOT EXISTS " + TableName(n) + "_part_nocase ON " + TableName(n) +
                    "(part_number COLLATE NOCASE)");
    }
    // Gathers the statistics the query planner uses to choose between indexes. It comes last so
    // that it covers the indexes just made.
    Exec(db_, "ANALYZE");
  }

  // Three digits from the middle of a part number: a text that many numbers hold.
  static CountedString Digits(const CountedString& number) {
    // Takes three characters from the first digit on, whatever follows that digit: "XAA1234" gives
    // "123", but "2N2222" gives "2N2". A number without a digit gives its first three characters.
    const auto first = number.find_first_of("0123456789");
    if (first == CountedString::npos) return number.substr(0, 3);
    return number.substr(first, 3);
  }

  // The cell readers work on the current table, so each read follows the SelectTable it belongs
  // to. The last call makes the largest table current again, the state the lookups start from.
  void ChooseTexts() {
    CurrentTable& t = Table();
    CellFormat& cells = ours_.Cells();
    t.SelectTable(largest);
    // Rows count from 1, so (n + 1) / 2 is the middle one: row 5 of 9, row 5 of 10, and row 1 of
    // 1.
    ownPart = TrimSpaces(cells.RowFieldText((t.RowCount() + 1) / 2, 3, 9));
    partialText = Digits(ownPart);
    t.SelectTable(last);
    lastPart = TrimSpaces(cells.RowFieldText(t.RowCount(), 3, 9));
    t.SelectTable(xrefTable);
    competitor = cells.CrossRefPartNumber(t.CrossRefCount());
    t.SelectTable(largestXref);
    competitorText = Digits(cells.CrossRefPartNumber((t.CrossRefCount() + 1) / 2));
    t.SelectTable(largest);
  }

  std::string name_;
  fs::path base_, sqliteFile_;
  query::QueryDatabase ours_;
  sqlite3* db_ = nullptr;
  sqlite3* immutable_ = nullptr;
  std::unordered_map<std::string, std::vector<int>> map_;
};

// The two ways SQLite is opened: as the export is (locking), and immutable.
struct SqliteSide {
  // name ends the benchmark's name and db is the Pair method that returns the connection. A
  // benchmark calls it through the pointer when it runs, so one body serves both ways of opening.
  const char* name;
  sqlite3* (Pair::*db)();
};
constexpr SqliteSide kSqliteSides[] = {{"sqlite", &Pair::Db},
                                       {"sqlite_immutable", &Pair::Immutable}};

// The registered benchmarks keep plain pointers to the pairs and run long after registration.
// Holding each Pair by unique_ptr keeps its address fixed when the vector grows.
std::vector<std::unique_ptr<Pair>>& Pairs() {
  static std::vector<std::unique_ptr<Pair>> pairs;
  return pairs;
}

// Called before the timed loop, a difference keeps the loop from running; called after it, as the
// cold lookups do, it marks the finished run as failed. Either way no time is reported for two
// answers that disagree.
void Check(benchmark::State& state, bool same, const std::string& what) {
  if (!same) state.SkipWithError((what + ": our answer and SQLite's differ").c_str());
}

// --- FindPartNumber: the whole lookup from the largest table ---------------

// Ours: the row, the table it left current, and whether a cross reference matched.
// The flag is cleared first, as a device page does once shown: otherwise a
// hit in the current table would keep the previous lookup's value.
std::vector<int> LookupIn(query::QueryDatabase& db, int table, const CountedString& text) {
  db.Lookup().SetMatchedByCrossRef(false);
  // The search starts from the current table and can leave another one current, so the starting
  // table is set anew each time and Table() is read only after the search. A cross-reference hit
  // on row 12 of table 4 gives {1, 4, 12}; a miss gives an empty vector. The SQLite side and the
  // hash map use the same form, so answers compare with ==.
  db.Table().SelectTable(table);
  const int row = db.Lookup().FindPartNumber(text);
  if (row == 0) return {};
  return {db.Lookup().MatchedByCrossRef() ? 1 : 0, db.Table().Table(), row};
}

std::vector<int> OurLookup(Pair& p, const CountedString& text) {
  return LookupIn(p.Ours(), p.largest, text);
}

// SQLite's lookup: the current table first, as ours does; then the index of every number.
const char kAnyNumberSql[] =
    "SELECT kind = 'competitor', device_table, row FROM part_numbers "
    "WHERE part_number = ?1 COLLATE NOCASE ORDER BY kind = 'competitor', device_table LIMIT 1";
std::string OwnNumberSql(const Pair& p) {
  // Selects the row alone, because the caller already knows the other two parts of the answer: no
  // cross reference, and the largest table.
  return "SELECT row FROM " + TableName(p.largest) + " WHERE part_number = ?1 COLLATE NOCASE";
}
std::vector<int> SqliteLookup(sqlite3* db, const Pair& p, const CountedString& text,
                              bool currentTable) {
  // Both statements are prepared on every call, which suits the cold lookups: on a new connection
  // this first prepare also reads the schema. The warm benchmarks prepare the same two once,
  // before their loop.
  Statement own(db, OwnNumberSql(p));
  Statement any(db, kAnyNumberSql);
  // currentTable says that the number is known to be in the largest table. When it is false the
  // search there is left out, and the index of all numbers answers with one query.
  if (currentTable) {
    const std::vector<int> rows = own.Bind(1, text).Ints();
    if (!rows.empty()) return {0, p.largest, rows.front()};
  }
  return any.Bind(1, text).FirstRow();
}

// The four lookups, warm and cold; prefix names the cold ones.
struct LookupCase {
  // The benchmarks capture the case by value, because the vector that LookupCases returns is gone
  // by the time they run.
  std::string name;
  CountedString text;
  bool currentTable;
};
std::vector<LookupCase> LookupCases(const Pair& p, const std::string& prefix) {
  return {
      {prefix + "FindPartNumber_current_table", p.ownPart, true},
      {prefix + "FindPartNumber_last_table", p.lastPart, false},
      {prefix + "FindPartNumber_competitor", p.competitor, false},
      {prefix + "FindPartNumber_miss", "ZZQ99999X", false},
  };
}

void RegisterLookups(Pair& p) {
  for (const LookupCase& c : LookupCases(p, "")) {
    // Captured as a pointer because a Pair cannot be copied; the object stays in Pairs() until
    // main clears it after the run.
    Pair* pp = &p;
    benchmark::RegisterBenchmark((p.Name() + "/" + c.name + "/ours").c_str(),
                                 [pp, c](benchmark::State& state) {
                                   std::vector<int> hit;
                                   for (auto _ : state) {
                                     hit = OurLookup(*pp, c.text);
                                     // Makes the result count as used, so the compiler cannot drop
                                     // the lookup as dead code.
                                     benchmark::DoNotOptimize(hit.data());
                                   }
                                   state.SetLabel(c.text);
                                 });
    // The in-memory floor: every number in a hash map, holding the answer the
    // lookup gives from the current table.
    benchmark::RegisterBenchmark(
        (p.Name() + "/" + c.name + "/hash_map").c_str(), [pp, c](benchmark::State& state) {
          // The first call builds the map, which reads the whole export. Doing it here keeps that
          // work out of the timed loop.
          const std::unordered_map<std::string, std::vector<int>>& map = pp->HashMap();
          auto answer = [&]() -> std::vector<int> {
            const auto at = map.find(c.text);
            return at == map.end() ? std::vector<int>() : at->second;
          };
          // The full answer is copied and compared once. The loop below takes only a pointer to
          // the stored vector, so it times the find and not a copy.
          Check(state, answer() == OurLookup(*pp, c.text), c.name);
          const std::vector<int>* hit = nullptr;
          for (auto _ : state) {
            const auto at = map.find(c.text);
            hit = at == map.end() ? nullptr : &at->second;
            benchmark::DoNotOptimize(hit);
          }
          state.SetLabel(c.text);
        });
    for (const SqliteSide& side : kSqliteSides) {
      benchmark::RegisterBenchmark((p.Name() + "/" + c.name + "/" + side.name).c_str(),
                                   [pp, c, side](benchmark::State& state) {
                                     sqlite3* db = (pp->*side.db)();
                                     // Prepared outside the loop, so a warm iteration pays for
                                     // binding, stepping and resetting, not for parsing the SQL.
                                     Statement own(db, OwnNumberSql(*pp));
                                     Statement any(db, kAnyNumberSql);
                                     auto answer = [&]() -> std::vector<int> {
                                       if (c.currentTable) {
                                         const std::vector<int> rows = own.Bind(1, c.text).Ints();
                                         if (!rows.empty()) return {0, pp->largest, rows.front()};
                                       }
                                       return any.Bind(1, c.text).FirstRow();
                                     };
                                     Check(state, answer() == OurLookup(*pp, c.text), c.name);
                                     std::vector<int> hit;
                                     for (auto _ : state) {
                                       hit = answer();
                                       benchmark::DoNotOptimize(hit.data());
                                     }
                                     state.SetLabel(c.text);
                                   });
    }
  }
}

// --- The first query after a fresh open ------------------------------------

// Ours: open the data file set, then the lookup from the largest table.
// SQLite: open, then the same statements as warm; with its schema read
// (the first statement prepared reads it) or with that read done before
// the clock starts.
void RegisterColdLookups(Pair& p) {
  for (const LookupCase& c : LookupCases(p, "cold_")) {
    Pair* pp = &p;
    benchmark::RegisterBenchmark((p.Name() + "/" + c.name + "/ours").c_str(),
                                 [pp, c](benchmark::State& state) {
                                   std::vector<int> hit;
                                   for (auto _ : state) {
                                     // A new object for every iteration, so no iteration profits
                                     // from what an earlier one loaded. The operating system may
                                     // still hold the files in memory, so cold here means a fresh
                                     // open, not a fresh disk read.
                                     auto db = std::make_unique<query::QueryDatabase>();
                                     if (!db->Open(pp->Base().string())) {
                                       state.SkipWithError(db->Error().c_str());
                                       break;
                                     }
                                     hit = LookupIn(*db, pp->largest, c.text);
                                     benchmark::DoNotOptimize(hit.data());
                                     state.PauseTiming();  // the close is not part of the query
                                     db.reset();
                                     state.ResumeTiming();
                                   }
                                   // The answer exists only after the loop has run, so the check
                                   // comes last here and looks at the final iteration's result.
                                   Check(state, hit == OurLookup(*pp, c.text), c.name);
                                   state.SetLabel(c.text);
                                 });
    for (bool schemaTimed : {true, false}) {
      const std::string name = p.Name() + "/" + c.name +
                               (schemaTimed ? "/sqlite_with_schema" : "/sqlite_without_schema");
      benchmark::RegisterBenchmark(name.c_str(), [pp, c, schemaTimed](benchmark::State& state) {
        std::vector<int> hit;
        for (auto _ : state) {
          // In the variant without schema the clock stands still for the open as well as for the
          // schema read. In the other variant both are timed, and the schema is read by the first
          // prepare in SqliteLookup.
          if (!schemaTimed) state.PauseTiming();
          sqlite3* db = pp->OpenImmutable();
          if (!schemaTimed) {
            // SQLite puts off reading the schema until a statement needs it; this query forces the
            // read while the clock is stopped.
            Exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1");
            state.ResumeTiming();
          }
          hit = SqliteLookup(db, *pp, c.text, c.currentTable);
          benchmark::DoNotOptimize(hit.data());
          // The close is kept out of the time on this side too, as it is on ours.
          state.PauseTiming();
          sqlite3_close(db);
          state.ResumeTiming();
        }
        Check(state, hit == OurLookup(*pp, c.text), c.name);
        state.SetLabel(c.text);
      });
    }
  }
}

// --- Substring searches ----------------------------------------------------

void RegisterSubstringSearches(Pair& p) {
  Pair* pp = &p;
  benchmark::RegisterBenchmark((p.Name() + "/partial_search/ours").c_str(),
                               [pp](benchmark::State& state) {
                                 // FindInPartNumbers is given no table, so the right one must be
                                 // current beforehand. Nothing in the loop changes it, so one call
                                 // is enough.
                                 pp->Table().SelectTable(pp->largest);
                                 std::vector<int> rows;
                                 for (auto _ : state) {
                                   rows = query::FindInPartNumbers(pp->Ours(), pp->partialText);
                                   benchmark::DoNotOptimize(rows.data());
                                 }
                                 state.counters["hits"] = static_cast<double>(rows.size());
                                 state.SetLabel(pp->partialText);
                               });
  for (const SqliteSide& side : kSqliteSides) {
    benchmark::RegisterBenchmark(
        (p.Name() + "/partial_search/" + side.name).c_str(), [pp, side](benchmark::State& state) {
          // A LIKE pattern that starts with % has no fixed prefix for an index to search by, so
          // SQLite has to test every part number of the table.
          Statement s((pp->*side.db)(), "SELECT row FROM " + TableName(pp->largest) +
                                            " WHERE part_number LIKE '%' || ?1 || '%'");
          pp->Table().SelectTable(pp->largest);
          Check(state,
                s.Bind(1, pp->partialText).Ints() ==
                    query::FindInPartNumbers(pp->Ours(), pp->partialText),
                "partial search");
          std::vector<int> rows;
          for (auto _ : state) {
            rows = s.Bind(1, pp->partialText).Ints();
            benchmark::DoNotOptimize(rows.data());
          }
          state.counters["hits"] = static_cast<double>(rows.size());
          state.SetLabel(pp->partialText);
        });
  }
  benchmark::RegisterBenchmark(
      (p.Name() + "/competitor_search/ours").c_str(), [pp](benchmark::State& state) {
        pp->Table().SelectTable(pp->largestXref);
        std::vector<int> entries;
        for (auto _ : state) {
          entries = query::FindInCrossReferences(pp->Ours(), pp->competitorText);
          benchmark::DoNotOptimize(entries.data());
        }
        state.counters["hits"] = static_cast<double>(entries.size());
        state.SetLabel(pp->competitorText);
      });
  for (const SqliteSide& side : kSqliteSides) {
    benchmark::RegisterBenchmark(
        (p.Name() + "/competitor_search/" + side.name).c_str(),
        [pp, side](benchmark::State& state) {
          Statement s((pp->*side.db)(),
                      "SELECT entry FROM cross_references WHERE device_table = ?2 AND competitor "
                      "LIKE '%' || ?1 || '%' "
                      "ORDER BY entry");
          // ?2 keeps its value through the resets in Ints, so the check and the loop bind only ?1.
          // ORDER BY entry gives the rows a fixed order, which the comparison of the two vectors
          // needs.
          s.Bind(2, pp->largestXref);
          pp->Table().SelectTable(pp->largestXref);
          Check(state,
                s.Bind(1, pp->competitorText).Ints() ==
                    query::FindInCrossReferences(pp->Ours(), pp->competitorText),
                "competitor search");
          std::vector<int> entries;
          for (auto _ : state) {
            entries = s.Bind(1, pp->competitorText).Ints();
            benchmark::DoNotOptimize(entries.data());
          }
          state.counters["hits"] = static_cast<double>(entries.size());
          state.SetLabel(pp->competitorText);
        });
  }
}

// --- Three-criterion selection ---------------------------------------------

// The first three criteria of the largest table's list on distinct columns,
// each with the value of its middle row, and their SQL forms.
std::vector<Criterion> ChooseCriteria(Pair& p) {
  CurrentTable& t = p.Table();
  t.SelectTable(p.largest);
  // The values come from a real row, and the same one for every criterion, so each criterion is
  // built from a value the table does hold.
  const int middle = (t.RowCount() + 1) / 2;
  std::vector<Criterion> chosen;
  for (int i = 1; i <= t.CriteriaCount() && chosen.size() < 3; ++i) {
    const int column = t.CriteriaColumn(i), op = t.CriteriaOperator(i);
    const int code = t.FieldCode(middle, column);
    // Code 0 and text-list columns are passed over, and the search moves on to the next criterion
    // of the list. The result can therefore hold fewer than three, which RegisterSelection checks.
    if (code == 0 || t.IsTextListColumn(column)) continue;
    bool again = false;
    for (const auto& c : chosen) again = again || (c.criterion & 31) == column;
    if (again) continue;
    Criterion c;
    const CountedString shown = TrimSpaces(p.Ours().GetCriteria().ComparedCodeText(code, column));
    // A minus sign turns an even operator round, and a negative number's
    // text order is not its numeric order: leave such values out.
    if ((op & 1) == 0 && shown.find('-') != CountedString::npos) continue;
    c.criterion = op << 5 | column;
    c.numeric = t.IsNumberColumn(column);
    const std::string sql = p.SqlColumn(column);
    // The export's value is cast so that it compares and sorts as a number; as text, "10" would
    // come before "9".
    const std::string expr = c.numeric ? "CAST(" + sql + " AS REAL)" : sql;
    // For operator 7 our side gets the marker and the low byte of the code in front of the shown
    // text, with the whole code in picked. SQLite gets only the shown text, through sqlValue.
    if (op == 7) {
      c.text =
          CountedString{static_cast<char>(Criteria::kPickMarker), static_cast<char>(code & 0xFF)} +
          shown;
      c.picked = code;
    } else {
      c.text = shown;
    }
    c.sqlValue = shown;
    // Operators 0 and 2 become <=, 1 and 7 become =, 3 and 5 become <>, and the remaining 4 and 6
    // become >=.
    const char* compare = (op == 0 || op == 2)   ? " <= "
                          : (op == 1 || op == 7) ? " = "
                          : (op == 3 || op == 5) ? " <> "
                                                 : " >= ";
    // Empty cells are excluded first, because CAST('' AS REAL) is 0 and would pass a test such as
    // <= 5. The parameter number is the criterion's place in the list: with one already chosen,
    // this one uses ?2.
    c.where = sql + " <> '' AND " + expr + compare + "?" + std::to_string(chosen.size() + 1);
    // The bit of value 2 sets the direction: operators 2, 3, 6 and 7 sort ascending, 0, 1, 4 and 5
    // descending. Column 7 turns this round, so operator 2 on column 7 sorts descending.
    bool ascending = (op & 2) != 0;
    if (column == 7) ascending = !ascending;
    c.order = expr + (c.numeric ? "" : " COLLATE NOCASE") + (ascending ? " ASC" : " DESC");
    chosen.push_back(c);
  }
  return chosen;
}

std::vector<int> OurSelection(Pair& p, const std::vector<Criterion>& chosen) {
  p.Table().SelectTable(p.largest);
  ResultList& list = p.Ours().Results();
  // The row total belongs to the table just selected and is set before the first SelectRows. The
  // criteria are then applied in list order, with 1 as the second argument for the first and 2 for
  // those after it.
  list.SetTableRowTotal(p.Table().RowCount());
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    p.Ours().GetCriteria().SelectRows(chosen[k].criterion, k == 0 ? 1 : 2, chosen[k].text,
                                      chosen[k].picked);
  }
  // Called once after the last criterion and before the rows are read. RowAt counts from 1, so the
  // loop runs up to and including RowsCount.
  list.ListToRows();
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(list.RowsCount()));
  for (int i = 1; i <= list.RowsCount(); ++i) rows.push_back(list.RowAt(i));
  return rows;
}

void RegisterSelection(Pair& p) {
  Pair* pp = &p;
  const std::vector<Criterion> chosen = ChooseCriteria(p);
  // The pair is defined by three criteria, so with fewer nothing is registered under its name; the
  // database's other benchmarks stay.
  if (chosen.size() < 3) {
    std::fprintf(stderr, "%s: the largest table has fewer than three usable criteria\n",
                 p.Name().c_str());
    return;
  }
  std::string sql = "SELECT row FROM " + TableName(p.largest) + " WHERE ";
  std::string order;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    sql += (k ? " AND " : "") + chosen[k].where;
    order += chosen[k].order + ", ";
  }
  // The criteria sort in the order they were chosen, and row settles the ties. The check compares
  // the vectors element by element, so the order has to be the same on both sides, not just the
  // set of rows.
  sql += " ORDER BY " + order + "row";
  benchmark::RegisterBenchmark((p.Name() + "/select_three_criteria/ours").c_str(),
                               [pp, chosen](benchmark::State& state) {
                                 std::vector<int> rows;
                                 for (auto _ : state) {
                                   rows = OurSelection(*pp, chosen);
                                   benchmark::DoNotOptimize(rows.data());
                                 }
                                 state.counters["table_rows"] = pp->Table().RowCount();
                                 state.counters["hits"] = static_cast<double>(rows.size());
                               });
  for (const SqliteSide& side : kSqliteSides) {
    benchmark::RegisterBenchmark((p.Name() + "/select_three_criteria/" + side.name).c_str(),
                                 [pp, chosen, sql, side](benchmark::State& state) {
                                   Statement s((pp->*side.db)(), sql);
                                   // SQLite's parameters count from 1 and match the ?1, ?2 and ?3
                                   // written by ChooseCriteria. A numeric value is bound as a
                                   // double to fit the cast column. The loop binds anew in each
                                   // iteration, so that cost is part of the time, as passing the
                                   // criteria is on our side.
                                   auto bind = [&] {
                                     for (std::size_t k = 0; k < chosen.size(); ++k) {
                                       const int i = static_cast<int>(k) + 1;
                                       if (chosen[k].numeric)
                                         s.Bind(i,
                                                std::strtod(chosen[k].sqlValue.c_str(), nullptr));
                                       else
                                         s.Bind(i, chosen[k].sqlValue);
                                     }
                                   };
                                   bind();
                                   Check(state, s.Ints() == OurSelection(*pp, chosen), "selection");
                                   std::vector<int> rows;
                                   for (auto _ : state) {
                                     bind();
                                     rows = s.Ints();
                                     benchmark::DoNotOptimize(rows.data());
                                   }
                                   state.counters["hits"] = static_cast<double>(rows.size());
                                   state.SetLabel(sql);
                                 });
  }
}

void RegisterAll(const std::string& name, const fs::path& base, const fs::path& sqliteFile) {
  // A missing file costs only this database its benchmarks; the message goes to stderr and the
  // other database is still measured.
  if (!fs::exists(base.string() + ".DAT") || !fs::exists(sqliteFile)) {
    std::fprintf(stderr, "%s: %s.DAT or %s missing; build the bench_data target\n", name.c_str(),
                 base.c_str(), sqliteFile.c_str());
    return;
  }
  try {
    // The Pair goes into the list before anything is registered. Should a later registration
    // throw, it stays there, so the benchmarks already registered keep a valid pointer.
    Pairs().push_back(std::make_unique<Pair>(name, base, sqliteFile));
    Pair& p = *Pairs().back();
    RegisterLookups(p);
    RegisterColdLookups(p);
    RegisterSubstringSearches(p);
    RegisterSelection(p);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
  }
}

}  // namespace
}  // namespace orvelt

int main(int argc, char** argv) {
  const orvelt::fs::path dir = ORVELT_BINARY_DIR;
  orvelt::RegisterAll("sample", dir / "ORVELT", dir / "bench-data" / "ORVELT.sqlite");
  orvelt::RegisterAll("stress", dir / "bench-data" / "STRESS",
                      dir / "bench-data" / "STRESS.sqlite");
  // Takes the library's own flags out of argv; what is left over is reported on the next line and
  // ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Closes the databases only after the last benchmark, since the registered functions use them up
  // to that point, and does so before static objects are destroyed.
  orvelt::Pairs().clear();
  return 0;
}
