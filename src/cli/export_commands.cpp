/*
 * Exports the whole database as JSON, a directory of CSV files or an SQLite database.
 * RunExportCommand checks the options, reads everything into one ExportModel in memory and passes
 * it to one of three writers, so no output is touched until reading has succeeded. Output files
 * are prepared in full before they take their final names; JSON sent to standard output is the
 * exception. The SQLite writer finds its library at run time and must check that the loading
 * worked before it uses any function pointer.
 */
#include "cli/export_commands.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/command_line.h"
#include "cli/query_commands.h"
#include "cli/temporary_output.h"
#include "core/file_replacement.h"
#include "platform/loaded_library.h"
#include "query/query_output.h"
#include "query/query_records.h"

namespace orvelt::cli {

namespace {

// The CSV file names and SQLite table names promised here are spelled out again in the writers
// below, so a rename has to be made in both places.
constexpr char kExportHelp[] =
    "Writes the whole database in an open format: the families, every device table\n"
    "with its headings and decoded cells, the cross references with the maker's\n"
    "replacement and the compatibility of each pair, the footnotes and every\n"
    "numbered text. Cells are written as the device pages show them, without\n"
    "footnote letters; a table's footnote column lists them as HEADING=LETTERS.\n"
    "  json     OUT is one JSON file (- for standard output)\n"
    "  csv      OUT is a directory: families.csv, tables.csv, table_NN.csv,\n"
    "           cross_references.csv, footnotes.csv, texts.csv\n"
    "  sqlite   OUT is an SQLite database: one table per device table (table_NN),\n"
    "           device_tables, columns, families, cross_references, footnotes,\n"
    "           texts, and part_numbers, an index of every maker's and\n"
    "           competitor's number with its replacement\n";

// Pads to two digits so that names sort in table order up to 99: 7 gives table_07, 12 gives
// table_12, 100 gives table_100. CSV files and SQL tables share these names, and they need no
// quoting in SQL.
std::string TableId(int number) {
  return (number < 10 ? "table_0" : "table_") + std::to_string(number);
}

nlohmann::json ModelJson(const ExportModel& m) {
  nlohmann::json j;
  // Each list is made an array explicitly, since a json value that nothing was pushed to would
  // print as null instead of [].
  j["families"] = nlohmann::json::array();
  for (const auto& f : m.families)
    j["families"].push_back({{"family", f.number}, {"name", f.name}, {"tables", f.tables}});
  j["tables"] = nlohmann::json::array();
  for (const auto& t : m.tables) {
    nlohmann::json table{{"table", t.number},
                         {"name", t.name},
                         {"category", t.category},
                         {"crossReferenceTable", t.crossReferenceTable}};
    table["columns"] = nlohmann::json::array();
    for (const auto& c : t.columns)
      table["columns"].push_back({{"column", c.column}, {"heading", c.heading}, {"name", c.name}});
    // Cells are keyed by heading; a heading that repeats in the table gets
    // its column number, so that no cell overwrites another.
    std::vector<std::string> keys;
    // Uniqueness is per table: the set starts empty for each one, so the same heading in two
    // tables stays unchanged in both.
    std::set<std::string> seen;
    for (const auto& c : t.columns) {
      // If columns 3 and 5 are both headed Vceo, the keys are "Vceo" and "Vceo (column 5)". The
      // loop repeats the suffix should the longer key be taken too.
      std::string key = c.heading;
      while (!seen.insert(key).second) key += " (column " + std::to_string(c.column) + ")";
      keys.push_back(key);
    }
    table["rows"] = nlohmann::json::array();
    for (const auto& r : t.rows) {
      nlohmann::json cells = nlohmann::json::object();
      // keys runs parallel to the columns, and a row must hold at least one cell per column
      // because the index is not checked.
      for (std::size_t i = 0; i < t.columns.size(); ++i) cells[keys[i]] = r.cells[i];
      table["rows"].push_back({{"row", r.row}, {"partNumber", r.partNumber}, {"cells", cells}});
    }
    j["tables"].push_back(table);
  }
  j["crossReferences"] = nlohmann::json::array();
  // An entry without a replacement keeps its row number 0 here, while the SQLite export turns it
  // into NULL.
  for (const auto& x : m.crossReferences) {
    j["crossReferences"].push_back({{"table", x.table},
                                    {"entry", x.entry},
                                    {"competitor", x.competitor},
                                    {"replacement", x.replacement},
                                    {"row", x.row},
                                    {"pin", x.pin},
                                    {"electrical", x.electrical},
                                    {"remark", x.remark},
                                    {"compatibility", x.compatibility}});
  }
  j["footnotes"] = nlohmann::json::array();
  for (const auto& f : m.footnotes)
    j["footnotes"].push_back({{"table", f.table}, {"letter", f.letter}, {"text", f.text}});
  j["texts"] = nlohmann::json::array();
  for (const auto& t : m.texts)
    j["texts"].push_back({{"kind", t.kind}, {"number", t.number}, {"text", t.text}});
  return j;
}

// Files of one export, each written beside its old version; none replaces
// its old one until all are whole, so that a failure leaves the old set.
class StagedFiles {
 public:
  // Only collects in memory; the disk is not touched until Replace.
  void Add(const std::string& path, const std::string& bytes) { files_.push_back({path, bytes}); }
  // Works in two passes: the first writes and finishes every file, the second commits them in the
  // order they were added. An error in the first pass returns before any Commit.
  bool Replace(std::string& error) {
    // Holding pointers keeps each FileReplacement at one address while the vector grows, and keeps
    // them all alive until the second pass.
    std::vector<std::unique_ptr<FileReplacement>> staged;
    for (const auto& [path, bytes] : files_) {
      staged.push_back(std::make_unique<FileReplacement>(path));
      if (!staged.back()->Write(bytes, error) || !staged.back()->Finish(error)) return false;
    }
    for (auto& file : staged) {
      if (!file->Commit(error)) return false;
    }
    return true;
  }

 private:
  std::vector<std::pair<std::string, std::string>> files_;
};

// Renders to memory because StagedFiles takes the finished bytes of each file.
std::string CsvText(const std::vector<std::vector<std::string>>& rows) {
  std::ostringstream out;
  query::WriteCsv(out, rows);
  return out.str();
}

// --- SQLite ---

// SQLite is loaded only when a SQLite export is written, so that no other
// command pays for loading it at its start. Its header gives the types.
struct SqliteLibrary {
  // decltype does not evaluate its operand, so these lines take the exact signatures from the
  // header without making the program need the library at link time.
  decltype(&sqlite3_open) open = nullptr;
  decltype(&sqlite3_close) close = nullptr;
  decltype(&sqlite3_exec) exec = nullptr;
  decltype(&sqlite3_system_errno) systemErrno = nullptr;
  decltype(&sqlite3_errmsg) errmsg = nullptr;
  decltype(&sqlite3_prepare_v2) prepare = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
  decltype(&sqlite3_bind_text) bindText = nullptr;
  decltype(&sqlite3_bind_null) bindNull = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_reset) reset = nullptr;
  decltype(&sqlite3_clear_bindings) clearBindings = nullptr;
  // Empty when the library is usable. WriteSqliteExport looks here before anything calls through
  // the pointers.
  std::string problem;
};

const SqliteLibrary& SqliteFunctions() {
  // The static makes this load once, on the first call; later calls get the same result, a failed
  // load included.
  static const SqliteLibrary library = LoadFunctions<SqliteLibrary>(
      "libsqlite3.so.0", "SQLite library", [](LoadedLibrary& l, SqliteLibrary& f) {
        // Each symbol name must match the function whose type the field was declared with. Note
        // that prepare is bound to sqlite3_prepare_v2.
        l.Find(f.open, "sqlite3_open");
        l.Find(f.close, "sqlite3_close");
        l.Find(f.exec, "sqlite3_exec");
        l.Find(f.systemErrno, "sqlite3_system_errno");
        l.Find(f.errmsg, "sqlite3_errmsg");
        l.Find(f.prepare, "sqlite3_prepare_v2");
        l.Find(f.finalize, "sqlite3_finalize");
        l.Find(f.bindInt64, "sqlite3_bind_int64");
        l.Find(f.bindText, "sqlite3_bind_text");
        l.Find(f.bindNull, "sqlite3_bind_null");
        l.Find(f.step, "sqlite3_step");
        l.Find(f.reset, "sqlite3_reset");
        l.Find(f.clearBindings, "sqlite3_clear_bindings");
      });
  return library;
}

// Owns one connection. SQLite refuses to close a connection that still has unfinalized statements,
// so every Insert must be destroyed before the Sqlite it came from.
class Sqlite {
 public:
  explicit Sqlite(const SqliteLibrary& library) : s_(library) {}
  // Closes after a failed open as well, since sqlite3_open normally hands back a handle even then.
  // Closing with a transaction still open rolls it back.
  ~Sqlite() {
    if (db_ != nullptr) s_.close(db_);
  }
  bool Open(const std::string& path) { return s_.open(path.c_str(), &db_) == SQLITE_OK; }
  bool Exec(const std::string& sql) {
    // Cleared first so that a value left by some earlier, unrelated call is not reported as the
    // reason.
    errno = 0;
    const bool ok = s_.exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // A failed commit rolls back before it returns, and SQLite then no
    // longer holds the system's reason; the failed call left it in errno.
    failedCall_ = ok ? 0 : errno;
    return ok;
  }
  // With the system's reason behind SQLite's own (a full disk, a size limit).
  std::string Message() const {
    // sqlite3_open leaves the handle null only when it could not allocate one, so there is no
    // connection to ask for a message.
    if (db_ == nullptr) return "out of memory";
    // The connection's own system error comes first, then the one Exec saved. On a full disk the
    // text may read "database or disk is full (No space left on device)"; with both at 0 the
    // bracket is left out.
    const int system = s_.systemErrno(db_) != 0 ? s_.systemErrno(db_) : failedCall_;
    return std::string(s_.errmsg(db_)) +
           (system != 0 ? std::string(" (") + std::strerror(system) + ")" : "");
  }

  // One prepared insert, bound by position: numbers as integers, the rest as text.
  class Insert {
   public:
    Insert(const SqliteLibrary& library, sqlite3* db, const std::string& sql) : s_(library) {
      // The -1 has SQLite read the statement up to its terminating null. On failure stmt_ stays
      // null, which Ok reports.
      s_.prepare(db, sql.c_str(), -1, &stmt_, nullptr);
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~Insert() { s_.finalize(stmt_); }
    bool Ok() const { return stmt_ != nullptr; }
    // Positions count from 1, as SQLite numbers its parameters. Each binder returns the statement
    // itself, so a row can be written as one chain ending in Step.
    Insert& Int(int i, long long v) {
      s_.bindInt64(stmt_, i, v);
      return *this;
    }
    Insert& Text(int i, const std::string& v) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive this call.
      // The length is in bytes.
      s_.bindText(stmt_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return *this;
    }
    Insert& Null(int i) {
      s_.bindNull(stmt_, i);
      return *this;
    }
    // An INSERT returns no rows, so SQLITE_DONE is its only success. Reset makes the statement
    // ready to run again but keeps the bound values; clearing them means a position not bound for
    // the next row goes in as NULL rather than repeating the previous value.
    bool Step() {
      const bool ok = s_.step(stmt_) == SQLITE_DONE;
      s_.reset(stmt_);
      s_.clearBindings(stmt_);
      return ok;
    }

   private:
    const SqliteLibrary& s_;
    sqlite3_stmt* stmt_ = nullptr;
  };
  std::unique_ptr<Insert> Prepare(const std::string& sql) {
    return std::make_unique<Insert>(s_, db_, sql);
  }

 private:
  const SqliteLibrary& s_;
  sqlite3* db_ = nullptr;
  // The errno of the latest Exec if it failed, 0 if it succeeded; Message falls back on it.
  int failedCall_ = 0;
};

// Makes any heading-derived name usable as an SQL identifier, spaces and reserved words included.
// A quote inside is doubled: a"b becomes "a""b".
std::string Quoted(const std::string& id) {
  std::string q = "\"";
  for (char c : id) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

bool WriteJsonExport(const ExportModel& model, const std::string& out, std::string& error) {
  const std::string text = query::JsonText(ModelJson(model));
  // Only the JSON writer gives "-" this meaning; the other two take it as an ordinary name.
  if (out == "-") {
    std::cout << text;
    // Flushing here brings a write error out while it can still be reported. A failed flush still
    // counts as success when ReaderGone says so for standard output.
    if (std::cout.flush() || query::ReaderGone(STDOUT_FILENO)) return true;
    error = "standard output: cannot write";
    return false;
  }
  return WriteFileWhole(out, text, error);
}

bool WriteCsvExport(const ExportModel& m, const std::string& out, std::string& error) {
  struct stat info {};
  // stat follows links, so a link to a directory is accepted as OUT.
  if (stat(out.c_str(), &info) != 0) {
    // Makes the last path component only: a missing parent is an error. The umask narrows the
    // 0777.
    if (mkdir(out.c_str(), 0777) != 0) {
      error = out + ": cannot make the directory: " + std::strerror(errno);
      return false;
    }
  } else if (!S_ISDIR(info.st_mode)) {
    error = out + ": not a directory (csv writes one file per list into a directory)";
    return false;
  }
  const std::string dir = out + "/";
  // All files are gathered here and go to disk together in Replace at the end. The rows variable
  // is reused, each assignment starting the next file with its heading line.
  StagedFiles files;
  std::vector<std::vector<std::string>> rows{{"family", "name", "tables"}};
  for (const auto& f : m.families) {
    std::string list;
    // A family's tables share one CSV cell, separated by spaces: tables 1, 4 and 12 give "1 4 12".
    for (int t : f.tables) list += (list.empty() ? "" : " ") + std::to_string(t);
    rows.push_back({std::to_string(f.number), f.name, list});
  }
  files.Add(dir + "families.csv", CsvText(rows));

  rows = {{"table", "name", "devices", "category", "cross_reference_table"}};
  for (const auto& t : m.tables) {
    rows.push_back({std::to_string(t.number), t.name, std::to_string(t.rows.size()),
                    t.category ? "1" : "0", t.crossReferenceTable ? "1" : "0"});
  }
  files.Add(dir + "tables.csv", CsvText(rows));

  for (const auto& t : m.tables) {
    // These two headings stand for the row number and part number put in front of the cells below.
    // The two must stay in step, or the columns shift against their headings.
    std::vector<std::string> heading{"row", "Part number"};
    for (const auto& c : t.columns) heading.push_back(c.heading);
    rows = {heading};
    for (const auto& r : t.rows) {
      std::vector<std::string> line{std::to_string(r.row), r.partNumber};
      line.insert(line.end(), r.cells.begin(), r.cells.end());
      rows.push_back(line);
    }
    files.Add(dir + TableId(t.number) + ".csv", CsvText(rows));
  }

  rows = {{"table", "entry", "competitor", "replacement", "replacement_row", "pin", "electrical",
           "remark", "compatibility"}};
  for (const auto& x : m.crossReferences) {
    // Without a replacement the row is written as 0, since this format keeps the model's value.
    rows.push_back({std::to_string(x.table), std::to_string(x.entry), x.competitor, x.replacement,
                    std::to_string(x.row), x.pin, x.electrical, x.remark, x.compatibility});
  }
  files.Add(dir + "cross_references.csv", CsvText(rows));

  rows = {{"table", "letter", "text"}};
  for (const auto& f : m.footnotes) rows.push_back({std::to_string(f.table), f.letter, f.text});
  files.Add(dir + "footnotes.csv", CsvText(rows));

  rows = {{"kind", "number", "text"}};
  for (const auto& t : m.texts)
    rows.push_back({std::to_string(t.kind), std::to_string(t.number), t.text});
  files.Add(dir + "texts.csv", CsvText(rows));
  return files.Replace(error);
}

namespace {

// Fills the new database file at path; messages name out, the user's file.
bool FillSqlite(const ExportModel& m, const std::string& path, const std::string& out,
                std::string& error) {
  // Declared ahead of every prepared insert, so it is destroyed last and closes only after they
  // are finalized.
  Sqlite db(SqliteFunctions());
  // Call it straight after the step that failed, because Message reads the connection's latest
  // error. It returns false so that callers can report and leave in one statement.
  auto fail = [&](const std::string& what) {
    error = out + ": " + what + ": " + db.Message();
    return false;
  };
  if (!db.Open(path)) return fail("cannot create");
  // One transaction covers the whole export. Otherwise each insert would be a commit of its own,
  // with its own wait for the disk.
  if (!db.Exec("BEGIN")) return fail("cannot write");
  // A single Exec runs all these statements. The columns table links each original heading to the
  // SQL column name that holds its cells, and sql_table in device_tables does the same for the
  // table names.
  const char* schema =
      "CREATE TABLE families (family INTEGER PRIMARY KEY, name TEXT NOT NULL);"
      "CREATE TABLE family_tables (family INTEGER NOT NULL, position INTEGER NOT NULL, "
      "device_table INTEGER NOT NULL);"
      "CREATE TABLE device_tables (device_table INTEGER PRIMARY KEY, name TEXT NOT NULL, sql_table "
      "TEXT NOT NULL,"
      " devices INTEGER NOT NULL, category INTEGER NOT NULL, cross_reference_table INTEGER NOT "
      "NULL);"
      "CREATE TABLE columns (device_table INTEGER NOT NULL, column_number INTEGER NOT NULL, "
      "heading TEXT NOT NULL,"
      " sql_column TEXT NOT NULL);"
      "CREATE TABLE cross_references (device_table INTEGER NOT NULL, entry INTEGER NOT NULL, "
      "competitor TEXT NOT NULL,"
      " replacement TEXT, replacement_row INTEGER, pin TEXT, electrical TEXT, remark TEXT, "
      "compatibility TEXT);"
      "CREATE TABLE footnotes (device_table INTEGER NOT NULL, letter TEXT NOT NULL, text TEXT NOT "
      "NULL);"
      "CREATE TABLE texts (kind INTEGER NOT NULL, number INTEGER NOT NULL, text TEXT NOT NULL,"
      " PRIMARY KEY (kind, number));"
      // Letters a to z match either case, as in the viewer's lookup.
      "CREATE TABLE part_numbers (part_number TEXT NOT NULL COLLATE NOCASE, kind TEXT NOT NULL,"
      " device_table INTEGER NOT NULL,"
      " row INTEGER, replacement TEXT, compatibility TEXT);";
  if (!db.Exec(schema)) return fail("cannot make the tables");

  auto family = db.Prepare("INSERT INTO families VALUES (?, ?)");
  auto familyTable = db.Prepare("INSERT INTO family_tables VALUES (?, ?, ?)");
  for (const auto& f : m.families) {
    if (!family->Int(1, f.number).Text(2, f.name).Step()) return fail("cannot write families");
    // Positions start at 1 and keep the family's order: tables 4 and 9 of family 2 become (2, 1,
    // 4) and (2, 2, 9).
    for (std::size_t i = 0; i < f.tables.size(); ++i) {
      if (!familyTable->Int(1, f.number)
               .Int(2, static_cast<long long>(i) + 1)
               .Int(3, f.tables[i])
               .Step()) {
        return fail("cannot write family_tables");
      }
    }
  }

  auto table = db.Prepare("INSERT INTO device_tables VALUES (?, ?, ?, ?, ?, ?)");
  auto column = db.Prepare("INSERT INTO columns VALUES (?, ?, ?, ?)");
  // Shared by two loops, this one for the maker's numbers and the cross reference loop for the
  // competitors'.
  auto number = db.Prepare("INSERT INTO part_numbers VALUES (?, ?, ?, ?, ?, ?)");
  for (const auto& t : m.tables) {
    const std::string id = TableId(t.number);
    if (!table->Int(1, t.number)
             .Text(2, t.name)
             .Text(3, id)
             .Int(4, static_cast<long long>(t.rows.size()))
             .Int(5, t.category)
             .Int(6, t.crossReferenceTable)
             .Step()) {
      return fail("cannot write device_tables");
    }
    // The CREATE and INSERT texts grow together, one column and one placeholder at a time. Two
    // columns in table 7 end in INSERT INTO table_07 VALUES (?, ?, ?, ?). Column names within a
    // table must differ in more than letter case, also from row and part_number, or SQLite rejects
    // the CREATE.
    std::string create =
        "CREATE TABLE " + id + " (row INTEGER PRIMARY KEY, part_number TEXT NOT NULL";
    std::string insert = "INSERT INTO " + id + " VALUES (?, ?";
    for (const auto& c : t.columns) {
      create += ", " + Quoted(c.name) + " TEXT";
      insert += ", ?";
      if (!column->Int(1, t.number).Int(2, c.column).Text(3, c.heading).Text(4, c.name).Step()) {
        return fail("cannot write columns");
      }
    }
    if (!db.Exec(create + ")")) return fail("cannot make " + id);
    // Prepared only now because SQLite resolves the table name while preparing, so the table has
    // to exist.
    auto row = db.Prepare(insert + ")");
    if (!row->Ok()) return fail("cannot write " + id);
    for (const auto& r : t.rows) {
      // Positions 1 and 2 are the row and part number, so cell i goes to i + 3, the first cell to
      // 3.
      row->Int(1, r.row).Text(2, r.partNumber);
      for (std::size_t i = 0; i < r.cells.size(); ++i)
        row->Text(static_cast<int>(i) + 3, r.cells[i]);
      if (!row->Step()) return fail("cannot write " + id);
      // A maker's number is listed as its own replacement, so one query on part_numbers answers
      // for both kinds. Compatibility has no meaning for it and is NULL.
      if (!number->Text(1, r.partNumber)
               .Text(2, "maker")
               .Int(3, t.number)
               .Int(4, r.row)
               .Text(5, r.partNumber)
               .Null(6)
               .Step()) {
        return fail("cannot write part_numbers");
      }
    }
  }

  auto xref = db.Prepare("INSERT INTO cross_references VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const auto& x : m.crossReferences) {
    xref->Int(1, x.table).Int(2, x.entry).Text(3, x.competitor);
    // Row 0 marks an entry without a replacement. Both columns then become NULL, so a query can
    // test for it and no join finds a row 0.
    if (x.row != 0)
      xref->Text(4, x.replacement).Int(5, x.row);
    else
      xref->Null(4).Null(5);
    if (!xref->Text(6, x.pin)
             .Text(7, x.electrical)
             .Text(8, x.remark)
             .Text(9, x.compatibility)
             .Step()) {
      return fail("cannot write cross_references");
    }
    // The same rule on row 0 applies to the index entry, which is written even when there is no
    // replacement, so the competitor's number can still be found.
    number->Text(1, x.competitor).Text(2, "competitor").Int(3, x.table);
    if (x.row != 0)
      number->Int(4, x.row).Text(5, x.replacement);
    else
      number->Null(4).Null(5);
    if (!number->Text(6, x.compatibility).Step()) return fail("cannot write part_numbers");
  }

  auto footnote = db.Prepare("INSERT INTO footnotes VALUES (?, ?, ?)");
  for (const auto& f : m.footnotes) {
    if (!footnote->Int(1, f.table).Text(2, f.letter).Text(3, f.text).Step())
      return fail("cannot write footnotes");
  }
  auto text = db.Prepare("INSERT INTO texts VALUES (?, ?, ?)");
  // Kind and number form the primary key, so a repeated pair in the model would fail the export
  // here.
  for (const auto& t : m.texts) {
    if (!text->Int(1, t.kind).Int(2, t.number).Text(3, t.text).Step())
      return fail("cannot write texts");
  }
  // Built after the rows are in, which costs less than updating it on each insert. It takes over
  // the column's NOCASE collation, so a search for abc12 can use it to find ABC12.
  if (!db.Exec("CREATE INDEX part_numbers_by_number ON part_numbers (part_number)")) {
    return fail("cannot index part_numbers");
  }
  // Writing may be put off until this point, so a full disk can first show up here.
  if (!db.Exec("COMMIT")) return fail("cannot write");
  return true;
}

}  // namespace

// A crashed writer's hot journal, or its -wal and -shm, describe the old
// database: SQLite would apply them to the new one and damage it. They go
// before the new file takes the name, beside the name and beside a link's file.
bool RemoveSideFiles(const std::string& out, std::string& error) {
  std::vector<std::string> bases{out};
  // realpath gives null when OUT does not exist yet, and then only the given name is handled. The
  // buffer it returns belongs to the caller, hence the free.
  if (char* resolved = realpath(out.c_str(), nullptr)) {
    if (out != resolved) bases.emplace_back(resolved);
    free(resolved);
  }
  for (const std::string& base : bases) {
    for (const char* side : {"-journal", "-wal", "-shm"}) {
      const std::string path = base + side;
      // A file that is not there is the normal case. It also covers a relative OUT without a link,
      // whose absolute form leads to the same files a second time.
      if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = path + ": cannot remove the old database's side file: " + std::strerror(errno);
        return false;
      }
    }
  }
  return true;
}

bool WriteSqliteExport(const ExportModel& m, const std::string& out, std::string& error) {
  // A new database each time, built under a temporary name beside OUT and
  // renamed over it when whole: OUT is the old file or the complete export,
  // never a mixture or a half-written database.
  if (const std::string& problem = SqliteFunctions().problem; !problem.empty()) {
    error = out + ": " + problem;
    return false;
  }
  TemporaryOutput temp;
  if (!temp.Make(out, error)) return false;
  // The order matters and each step runs only if the one before succeeded. FillSqlite has closed
  // its connection by the time it returns, the old side files go next, and only then does the new
  // file take the name.
  bool ok =
      FillSqlite(m, temp.Path(), out, error) && RemoveSideFiles(out, error) && temp.Commit(error);
  // A failed fill may leave SQLite's rollback journal beside the temporary file; its name is the
  // file's path plus -journal.
  if (!ok) unlink((temp.Path() + "-journal").c_str());
  return ok;
}

int RunExportCommand(int argc, char** argv) {
  CommandLine cli("export", "--format json|csv|sqlite OUT [--data PATH]", kExportHelp);
  std::string format, dataPath;
  std::vector<std::string> outs;
  cli.App().add_option("--format", format, "json, csv or sqlite (required)")->type_name("FORMAT");
  cli.Choices("--format", {"json", "csv", "sqlite"});
  cli.AddDataOption(dataPath);
  cli.AddArguments(outs, "OUT");
  if (auto done = cli.Parse(argc, argv)) return *done;
  // An omitted format is empty and so is no valid choice either; the message tells the two cases
  // apart.
  if (!cli.IsChoice("--format", format)) {
    return cli.Fail(format.empty() ? "--format json|csv|sqlite is required"
                                   : "unknown format '" + format + "'");
  }
  if (outs.empty()) return cli.Fail("give the OUT file or directory");
  if (outs.size() > 1) return cli.Fail("give one OUT");
  const std::string out = outs.front();
  query::QueryDatabase db;
  if (!db.Open(query::ResolveBaseName(dataPath))) {
    std::cerr << "orvelt export: " << db.Error() << "\n";
    return kQueryError;
  }
  ExportModel model;
  // The whole model is copied out inside Run, so a read error ends the command with OUT untouched.
  if (!db.Run([&] { model = BuildExportModel(db); })) {
    std::cerr << "orvelt export: " << db.Error() << "\n";
    return kQueryError;
  }
  std::string error;
  // SQLite is the fallthrough, which holds because IsChoice let only three names pass. A format
  // added to the choices needs its own branch here.
  const bool ok = format == "json"  ? WriteJsonExport(model, out, error)
                  : format == "csv" ? WriteCsvExport(model, out, error)
                                    : WriteSqliteExport(model, out, error);
  if (!ok) {
    std::cerr << "orvelt export: " << error << "\n";
    return kQueryError;
  }
  return 0;
}

}  // namespace orvelt::cli
