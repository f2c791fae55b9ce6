// A shared library loaded at run time, only by the code that needs it, so
// that it costs nothing at the start of everything else. It stays loaded
// for the life of the process.
#pragma once

#include <string>

namespace orvelt {

class LoadedLibrary {
 public:
  // file: a name the loader searches for ("libsqlite3.so.0") or a path.
  // False with the loader's reason in error.
  bool Load(const std::string& file, std::string& error);
  bool Loaded() const { return handle_ != nullptr; }

  // Sets slot to the function called name; on a name the library lacks,
  // slot is null and Missing() names the first such.
  template <typename Function>
  void Find(Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(Symbol(name));
  }
  const std::string& Missing() const { return missing_; }

 private:
  void* Symbol(const char* name);

  void* handle_ = nullptr;
  std::string missing_;
};

// The Debian package that brings a library loaded at run time, "" when it
// is none of those: the package only recommends them, so a missing one is
// named to the user with its package.
std::string PackageOfLibrary(const std::string& file);
// What a load of file that failed for reason says, with the package to
// install when there is one.
std::string LoadProblem(const std::string& what, const std::string& file,
                        const std::string& reason);

// A library's functions, looked up by findEach(library, functions); what
// names the library in functions.problem when it cannot be loaded or lacks
// one of them.
template <typename Functions, typename FindEach>
Functions LoadFunctions(const std::string& file, const std::string& what, FindEach findEach) {
  Functions functions;
  LoadedLibrary library;
  std::string reason;
  if (!library.Load(file, reason)) {
    functions.problem = LoadProblem(what, file, reason);
    return functions;
  }
  findEach(library, functions);
  if (!library.Missing().empty()) functions.problem = "the " + what + " lacks " + library.Missing();
  return functions;
}

}  // namespace orvelt
