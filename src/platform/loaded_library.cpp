/*
 * Wraps the system's dynamic loader and words its failures for the user. Load must succeed before
 * symbols are looked up. The handle is never closed, so function pointers stay valid after the
 * LoadedLibrary object is gone.
 */
#include "platform/loaded_library.h"

#include <dlfcn.h>

namespace orvelt {

bool LoadedLibrary::Load(const std::string& file, std::string& error) {
  // Every symbol bound now: a library that lacks one fails here, not in the
  // middle of writing a file.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror may return null, and building a string from null is undefined, hence the fallback
    // text.
    const char* reason = dlerror();
    error = reason != nullptr ? reason : file + ": cannot be loaded";
    return false;
  }
  return true;
}

std::string PackageOfLibrary(const std::string& file) {
  static const struct {
    const char* file;
    const char* package;
  } kPackages[] = {
      {"libsqlite3.so.0", "libsqlite3-0"},
      {"libxlsxwriter.so.4", "libxlsxwriter4"},
      {"libminizip.so.1", "libminizip1"},
      {"libzip.so.4", "libzip4"},
  };
  for (const auto& known : kPackages) {
    // Only the exact name matches; a path ending in "libzip.so.4" gets no package.
    if (file == known.file) return known.package;
  }
  return "";
}

std::string LoadProblem(const std::string& what, const std::string& file,
                        const std::string& reason) {
  std::string problem = "cannot load the " + what + ": " + reason;
  const std::string package = PackageOfLibrary(file);
  if (!package.empty()) problem += " (it comes with the package " + package + ")";
  return problem;
}

void* LoadedLibrary::Symbol(const char* name) {
  void* found = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
  // Only the first missing name is kept, and a lookup with no library loaded counts as missing
  // too.
  if (found == nullptr && missing_.empty()) missing_ = name;
  return found;
}

}  // namespace orvelt
