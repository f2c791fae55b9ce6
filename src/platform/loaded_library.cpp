#include "platform/loaded_library.h"

#include <dlfcn.h>

namespace orvelt {

bool LoadedLibrary::Load(const std::string& file, std::string& error) {
  // Every symbol bound now: a library that lacks one fails here, not in the
  // middle of writing a file.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : file + ": cannot be loaded";
    return false;
  }
  return true;
}

void* LoadedLibrary::Symbol(const char* name) {
  void* found = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
  if (found == nullptr && missing_.empty()) missing_ = name;
  return found;
}

}  // namespace orvelt
