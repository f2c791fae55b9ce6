// The selection's spreadsheet forms: what a CSV holds, cell by cell, and
// that no text cell opens as a formula.
#include "query/selection_export.h"

#include <gtest/gtest.h>

#include <string>

namespace orvelt::query {
namespace {

SheetCell Number(double v, const std::string& text) { return {true, v, text}; }
SheetCell Words(const std::string& text) { return {false, 0, text}; }

TEST(SelectionCsv, AboutLinesThenTheTableWithFormulaLookingTextMadeSafe) {
  SelectionExport sheet;
  sheet.about = {{"Criteria", "=HYPERLINK(\"x\")"}, {"Devices", "2"}};
  sheet.headings = {"Device", "Notes", "Vout (V)", "Remark"};
  sheet.rows = {{Words("OV7805"), Words("a"), Number(-12, "-12"), Words("+5 V only")},
                {Words("@SUM(A1)"), Words(""), Number(0.05, "0.05"), Words("-")}};
  EXPECT_EQ(SelectionCsv(sheet),
            "Criteria,\"'=HYPERLINK(\"\"x\"\")\"\r\n"
            "Devices,2\r\n"
            "\r\n"
            "Device,Notes,Vout (V),Remark\r\n"
            "OV7805,a,-12,'+5 V only\r\n"
            "'@SUM(A1),,0.05,'-\r\n");
}

}  // namespace
}  // namespace orvelt::query
