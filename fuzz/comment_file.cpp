// Any bytes as the comment file: open it, load the word list, fetch every
// word, then find, open, size, read and close every member.
#include <array>
#include <cstddef>
#include <cstdint>

#include "../tests/dbengine/byte_images.h"
#include "fuzz_data.h"

using namespace orvelt;
using namespace orvelt::testing;

namespace {

void Run(const std::uint8_t* data, std::size_t size) {
  EngineRig rig;
  rig.StartUp(BasicDatabase().Build(), Bytes(data, data + size));
  DatabaseEngine& engine = rig.engine;
  int words = engine.GetTexts().TextCount(16);
  for (int n = 0; n <= words && n < 2000; ++n) (void)engine.GetText(16, n);
  CommentFile& comments = engine.Comments();
  std::array<std::uint8_t, DatabaseEngine::kMemberBufferBytes> buffer{};
  for (int i = 1; i <= comments.MemberCount() && i <= CommentFile::kMemberLimit; ++i) {
    int m = comments.FindMember(comments.MemberAt(i)->name);
    if (m <= 0) continue;
    comments.OpenMember(m);
    std::uint32_t left = comments.MemberSize(m);
    for (int reads = 0; reads < 64; ++reads) {
      std::uint16_t got = comments.ReadMember(m, buffer, 700);
      if (got > left) __builtin_trap();  // more delivered than the member holds
      left -= got;
      if (got == 0) break;
    }
    comments.CloseMember(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const orvelt::fuzzing::TimeBudget budget("fuzz_comment_file");
  try {
    Run(data, size);
  } catch (const orvelt::testing::EngineEnded&) {
  }
  return 0;
}
