/*
 * Scans the assets in order and returns a pointer, not a copy.
 */
#include "web/web_assets.h"

namespace orvelt::web {

const Asset* FindAsset(std::string_view name) {
  for (const Asset& asset : Assets()) {
    if (asset.name == name) return &asset;
  }
  return nullptr;
}

}  // namespace orvelt::web
