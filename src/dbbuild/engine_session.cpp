#include "dbbuild/engine_session.h"

#include <sstream>

#include "dbengine/byte_source.h"
#include "platform/program_ended.h"

namespace orvelt::dbbuild {

EngineSession::EngineSession() { Reset(); }
EngineSession::~EngineSession() = default;

void EngineSession::Reset() {
  engine_.reset();
  blocks_.reset();
  fatal_.reset();
  platform_.reset();
  HeadlessOptions options;
  platform_ = std::make_unique<HeadlessPlatform>(options);
  fatal_ = std::make_unique<Fatal>(*platform_);
  blocks_ = std::make_unique<BlockTable>(*platform_, *fatal_);
  blocks_->Start();
  engine_ = std::make_unique<DatabaseEngine>(*platform_, *fatal_, *blocks_);
  engine_->Start();
}

std::string EngineSession::ScreenMessage() const {
  // The failure text is written on the cleared screen; collect its rows.
  std::istringstream lines(platform_->SnapshotText());
  std::string line, message;
  std::getline(lines, line);  // the snapshot's own head line
  while (std::getline(lines, line)) {
    std::size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    std::size_t e = line.find_last_not_of(' ');
    if (!message.empty()) message += " ";
    message += line.substr(b, e - b + 1);
  }
  return message;
}

bool EngineSession::Run(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const ProgramEnded& end) {
    failure_ = ScreenMessage();
    if (failure_.empty()) failure_ = "the program ended with exit code " + std::to_string(end.code);
    return false;
  }
}

bool EngineSession::Open(std::vector<std::uint8_t> dat, std::vector<std::uint8_t> cmt) {
  return Run([&] {
    engine_->StartUpFrom("ORVELT", std::make_unique<MemoryByteSource>(std::move(dat)),
                         std::make_unique<MemoryByteSource>(std::move(cmt)));
  });
}

}  // namespace orvelt::dbbuild
