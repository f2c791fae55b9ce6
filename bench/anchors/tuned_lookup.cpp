// The tuned SQLite side of the whole-lookup pairs: the key table opened
// immutable and mapped, one prepared statement, linked statically.
//
//   tuned_lookup DB NUMBER...   or   tuned_lookup DB -   (numbers on standard input)
//
// Prints "table|row" for a number found, an empty line for a miss.
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Key(const char* typed) {
  std::string key(typed);
  while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
  std::size_t first = 0;
  while (first < key.size() && std::isspace(static_cast<unsigned char>(key[first]))) ++first;
  key.erase(0, first);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool Answer(sqlite3_stmt* find, const char* typed) {
  const std::string key = Key(typed);
  sqlite3_bind_text(find, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const bool found = sqlite3_step(find) == SQLITE_ROW;
  if (found)
    std::printf("%d|%d\n", sqlite3_column_int(find, 0), sqlite3_column_int(find, 1));
  else
    std::fputs("\n", stdout);
  sqlite3_reset(find);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tuned_lookup DB NUMBER... | tuned_lookup DB -\n", stderr);
    return 2;
  }
  const std::string uri = std::string("file:") + argv[1] + "?immutable=1";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "tuned_lookup: %s: %s\n", argv[1], sqlite3_errmsg(db));
    return 2;
  }
  sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  sqlite3_stmt* find = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT device_table, row FROM lookup_keys WHERE number = ?1", -1,
                         &find, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "tuned_lookup: %s\n", sqlite3_errmsg(db));
    return 2;
  }
  bool all = true;
  if (std::strcmp(argv[2], "-") == 0) {
    char line[512];
    while (std::fgets(line, sizeof line, stdin) != nullptr) all = Answer(find, line) && all;
  } else {
    for (int i = 2; i < argc; ++i) all = Answer(find, argv[i]) && all;
  }
  sqlite3_finalize(find);
  sqlite3_close(db);
  return all ? 0 : 1;
}
