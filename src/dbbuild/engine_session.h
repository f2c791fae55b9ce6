// The database engine run on a virtual PC, so that the tools read the files
// exactly as the program does. A failure the engine ends the program with
// comes back as an ordinary message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "dbengine/database_engine.h"
#include "platform/headless/headless_platform.h"

namespace orvelt::dbbuild {

class EngineSession {
 public:
  // name: the base name the failures are told for.
  explicit EngineSession(std::string name = "ORVELT");
  ~EngineSession();

  // Opens the two files (BASE.DAT and BASE.CMT) from memory; false with
  // Failure() when the engine refuses them.
  bool Open(std::vector<std::uint8_t> dat, std::vector<std::uint8_t> cmt);
  // Runs a step that reads through the engine; false when the engine ended
  // the program (the message is then in Failure()).
  bool Run(const std::function<void()>& step);

  DatabaseEngine& Engine() { return *engine_; }
  HunkStore& Hunks() { return engine_->Hunks(); }
  const std::string& Failure() const { return failure_; }

 private:
  void Reset();
  std::string ScreenMessage() const;
  // The engine's failure in words, placed in the file where it can be.
  std::string FailureInWords() const;

  std::unique_ptr<HeadlessPlatform> platform_;
  std::unique_ptr<Fatal> fatal_;
  std::unique_ptr<BlockTable> blocks_;
  std::unique_ptr<DatabaseEngine> engine_;
  std::string name_;
  bool commentsReadLast_ = false;  // a read failure is then the comment file's
  EndReport end_;
  std::string failure_;
};

}  // namespace orvelt::dbbuild
