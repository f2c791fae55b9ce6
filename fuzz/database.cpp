// Any bytes as the database file: read it, register everything, fetch every
// text of every kind and read every part of every table. Ending through
// FatalError, FatalMessage or HunkError is an ordinary outcome.
#include <cstddef>
#include <cstdint>

#include "../tests/dbengine/byte_images.h"
#include "dbengine/value_objects.h"
#include "fuzz_data.h"

using namespace orvelt;
using namespace orvelt::testing;

namespace {

// Enough to see every path without making one input run for long.
constexpr int kTextsPerKind = 600;

void ReadTable(DatabaseEngine& engine, int t) {
  const TableDescriptor& d = engine.EnsureTable(t);
  int rows = d.rowCount < 300 ? d.rowCount : 300;
  for (int r = 0; r <= rows; ++r)
    for (int j = 0; j <= d.columnCount + 1; ++j) (void)d.RowCode(static_cast<std::uint16_t>(r), j);
  int entries = d.crossRefCount < 300 ? d.crossRefCount : 300;
  for (int k = 0; k <= entries; ++k) {
    (void)d.RowLink(static_cast<std::uint16_t>(k));
    (void)d.LinkCode(static_cast<std::uint16_t>(k));
    for (int j = 1; j <= 3; ++j) (void)d.CrossRefCode(static_cast<std::uint16_t>(k), j);
  }
  for (int j = 1; j <= d.columnCount; ++j) {
    HunkView table = d.ColumnTable(j);
    std::uint32_t bytes = d.ColumnTableBytes(j);
    std::uint32_t codes = d.codeBits != 0 ? bytes * 8 / d.codeBits : 0;
    for (std::uint32_t c = 0; c <= codes && c < 300; ++c)
      (void)d.CodeElement(j, static_cast<std::uint16_t>(c));
    std::int32_t decimals = ElementCount(table, kDecimalList);
    for (int i = 0; i <= decimals + 1 && i < 300; ++i) {
      CountedString text = DecimalText(table, i, (i & 1) != 0);
      (void)AlignDecimal(table, text);
    }
    std::int32_t integers = ElementCount(table, kIntegerList);
    for (int i = 0; i <= integers && i < 300; ++i) (void)engine.Values().IntegerAt(table, i);
  }
  for (int line = 0; line < 4; ++line)
    for (int e = 0; e < 40; ++e) (void)d.HeadingNumber(line, static_cast<std::uint16_t>(e));
  for (int j = 0; j <= 32; ++j) (void)d.FormatByte(j);
  for (int i = 0; i <= d.CriteriaCount(); ++i) (void)d.CriteriaEntry(i);
  for (int i = 0; i <= d.DisplayCount(); ++i) (void)d.DisplayEntry(i);
}

void Run(const std::uint8_t* data, std::size_t size) {
  EngineRig rig;
  // The first byte picks the memory: scarce memory purges at every allocation.
  if (size > 0 && (data[0] & 1) != 0) rig.platform.freeBlock = 10000;
  Bytes database = size > 0 ? Bytes(data + 1, data + size) : Bytes();
  rig.StartUp(database, DefaultComments().Build());
  DatabaseEngine& engine = rig.engine;
  for (int f = 0; f <= engine.Tables().FamilyCount() + 1; ++f) {
    (void)engine.Tables().FamilyName(f);
    (void)engine.Tables().FamilyTableList(f);
  }
  for (int kind = 0; kind <= 18; ++kind) {
    int count = engine.GetTexts().TextCount(kind);
    for (int n = 0; n <= count && n <= kTextsPerKind; ++n) (void)engine.GetText(kind, n);
  }
  for (int t = 1; t <= engine.Hunks().TableCount(); ++t) ReadTable(engine, t);
  // Tables read again after a purge must still be sound.
  rig.blocks.PurgeBlocks();
  for (int t = 1; t <= engine.Hunks().TableCount(); ++t) ReadTable(engine, t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::TimeBudget budget("fuzz_database");
  try {
    Run(data, size);
  } catch (const EngineEnded&) {
  }
  return 0;
}
