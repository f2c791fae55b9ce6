// The two files of a data set (BASE.DAT, BASE.CMT), opened once and held, so
// that every engine opened from them reads the same files whatever is renamed
// over the paths meanwhile, and so that a change at the paths can be told.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace orvelt::query {

// What tells one file from another, or the same file changed in place.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;  // since the epoch
  bool operator==(const FileIdentity&) const = default;
};

class DataSetFiles {
 public:
  // Opens BASE.DAT and BASE.CMT for reading; nullptr with error naming the
  // file and the problem (missing, a directory, empty).
  static std::shared_ptr<const DataSetFiles> Open(const std::string& baseName, std::string& error);
  ~DataSetFiles();
  DataSetFiles(const DataSetFiles&) = delete;
  DataSetFiles& operator=(const DataSetFiles&) = delete;

  const std::string& BaseName() const { return baseName_; }
  int DatDescriptor() const { return dat_; }
  int CmtDescriptor() const { return cmt_; }
  // As the files were when opened.
  const FileIdentity& Dat() const { return datIdentity_; }
  const FileIdentity& Cmt() const { return cmtIdentity_; }
  // True while both paths still name these files, unchanged.
  bool StillAtPaths() const;
  // True while the open files hold what they held when opened (not
  // written over in place), wherever the paths point now.
  bool Unchanged() const;
  // The data set's edition in words: the file holds none, so its size and
  // modification time name it ("2027-01-02T20:53:19Z, 312345 bytes").
  std::string Edition() const;

 private:
  DataSetFiles() = default;
  std::string baseName_;
  int dat_ = -1;
  int cmt_ = -1;
  FileIdentity datIdentity_;
  FileIdentity cmtIdentity_;
};

// The identity of what path names now (through links); false when it names nothing.
bool IdentityAt(const std::string& path, FileIdentity& identity);

}  // namespace orvelt::query
