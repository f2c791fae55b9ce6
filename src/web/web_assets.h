// The page's stylesheet, script and pictures, compiled into the program from
// src/web/assets; requests name an asset, never a file.
#pragma once

#include <span>
#include <string_view>

namespace orvelt::web {

struct Asset {
  std::string_view name;
  std::string_view contentType;
  std::string_view bytes;
};

std::span<const Asset> Assets();
// The asset of that exact name, else nullptr.
const Asset* FindAsset(std::string_view name);

}  // namespace orvelt::web
