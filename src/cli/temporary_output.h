// An output file written under a temporary name beside its destination and
// renamed over it only when whole: the destination is the old file or the
// complete new one, never a half-written one.
#pragma once

#include <memory>
#include <string>

#include "core/file_replacement.h"

namespace orvelt::cli {

class TemporaryOutput {
 public:
  TemporaryOutput();
  // Removes the temporary file unless it was committed.
  ~TemporaryOutput();
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  // Only a regular file is replaced: a device, pipe or directory named as
  // the destination is left alone. False with problem naming the target.
  bool Make(const std::string& target, std::string& problem);
  bool Commit(std::string& problem);
  const std::string& Path() const { return path_; }

 private:
  std::unique_ptr<FileReplacement> file_;
  std::string path_;  // kept after a failure, for the files SQLite adds to it
};

}  // namespace orvelt::cli
