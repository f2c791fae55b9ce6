// The device fields the commands list are the device page's lines with their
// labels cut off, on every row of the sample database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "query/query_database.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "tables/current_table.h"
#include "tables/device_page.h"

namespace orvelt::query {
namespace {

// Walks every row of the sample database and compares each RowFieldReader value with the matching
// device page line after its label is cut off. Table selection comes first, then a reader for that
// table, then StartRow before its values are read. The test is skipped when the database is not
// built.
TEST(RowFieldReader, FieldsAreThePageLinesWithoutTheirLabels) {
  const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
  if (access((base + ".DAT").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the sample database is not built";
  QueryDatabase db;
  ASSERT_TRUE(db.Open(base)) << db.Error();
  int rows = 0, marked = 0;
  const bool ran = db.Run([&] {
    for (int table = 1; table <= db.Table().TableCountInDatabase(); ++table) {
      db.Table().SelectTable(table);
      if (db.Table().RowCount() == 0) continue;
      RowFieldReader reader(db);
      for (int row = 1; row <= db.Table().RowCount(); ++row) {
        reader.StartRow(row);
        ++rows;
        for (std::size_t i = 0; i < reader.Labels().size(); ++i) {
          const std::string value = reader.Value(i);
          // Reader fields count from 0, page fields from 1.
          const std::string line = Displayed(db.Page().FieldLine(static_cast<int>(i) + 1, row));
          const std::string label =
              Displayed(db.Cells().FieldLabel(db.Table().OrderColumn(static_cast<int>(i) + 1)));
          // Fatal, because substr below throws if the line is shorter than its label. It leaves
          // only the lambda, not the test.
          ASSERT_EQ(line.compare(0, label.size(), label), 0) << line;
          EXPECT_EQ(value, TrimSpaces(line.substr(label.size())))
              << "table " << table << " row " << row << " field " << i;
          if (!db.Cells().FootnoteMarks(db.Table().OrderColumn(static_cast<int>(i) + 1)).empty())
            ++marked;
        }
      }
    }
  });
  ASSERT_TRUE(ran) << db.Error();
  // Keeps the test from passing on loops that found little to compare.
  EXPECT_GT(rows, 100);
  EXPECT_GT(marked, 0);  // cells with a footnote mark are among them
}

}  // namespace
}  // namespace orvelt::query
