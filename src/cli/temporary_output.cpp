#include "cli/temporary_output.h"

#include <sys/stat.h>

namespace orvelt::cli {

TemporaryOutput::TemporaryOutput() = default;

// The replacement removes its temporary file unless it was committed.
TemporaryOutput::~TemporaryOutput() = default;

bool TemporaryOutput::Make(const std::string& target, std::string& problem) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    problem = target + ": cannot replace: " +
              (S_ISDIR(info.st_mode) ? "it is a directory" : "not a regular file");
    return false;
  }
  file_ = std::make_unique<FileReplacement>(target);
  // Closed at once: the writer opens the file by its path.
  if (!file_->Create(problem) || !file_->Finish(problem)) return false;
  path_ = file_->TemporaryPath();
  return true;
}

bool TemporaryOutput::Commit(std::string& problem) {
  return file_ != nullptr && file_->Commit(problem);
}

}  // namespace orvelt::cli
