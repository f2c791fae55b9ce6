// Files the tools write for the user: a new version is written under a
// temporary name beside the old one and renamed over it once whole, so that
// a reader sees the old file or the new one, never a mixture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvelt {

class FileReplacement {
 public:
  // target: the file to replace; a symbolic link is kept and its file replaced.
  explicit FileReplacement(const std::string& target);
  // An uncommitted temporary is removed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Each step returns false with error "TARGET: what: the system's reason";
  // the temporary is then gone.
  // Makes the temporary exclusively (never through a link planted at its name).
  bool Create(std::string& error);
  bool Write(std::string_view bytes, std::string& error);
  // Flushes the temporary to the disk and closes it.
  bool Finish(std::string& error);
  // Renames the finished temporary over the target.
  bool Commit(std::string& error);
  void Discard();

  const std::string& Target() const { return target_; }
  // The temporary's path once created, for writers that fill it themselves.
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  bool Open(const std::string& what, std::string& error);
  bool Fail(const std::string& what, int error, std::string& message);

  std::string target_;  // as the user named it, for messages
  std::string place_;   // the file renamed over: the link's file for a link
  std::string temporary_;
  int fd_ = -1;
};

// Temporaries are named TARGET.PID.XXXXXX.tmp-orvelt (SQLite may add
// -journal, -wal or -shm): a later run can tell those of a writer that is
// gone. The paths of target's temporaries, of any writer, sorted.
std::vector<std::string> TemporariesOf(const std::string& target);
// Removes target's temporaries whose writer is no longer running and that
// have not changed for a minute (a killed writer's leftovers); returns the
// paths removed. Every replacement does this before writing.
std::vector<std::string> RemoveOrphanTemporaries(const std::string& target);

// True when path is a file to be replaced whole: a regular file, a link to
// one, or a name not yet taken. A device or a pipe is written straight.
bool ReplacedWhole(const std::string& path);

// Writes bytes to path: replaced whole, or straight when it is a device or a
// pipe; false with error naming path and the system's reason.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error);

// SIGXFSZ would end the program silently when a file outgrows the size
// limit (ulimit -f); ignored, the write fails with EFBIG and is reported.
void ReportOversizedWrites();

}  // namespace orvelt
