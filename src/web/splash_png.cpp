// The splash picture as a PNG: decoded into mode-6 memory as the start-up
// draws it, then written as a two-colour image through libpng.
#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <string>

#include "startup/splash.h"
#include "web/page_session.h"

namespace orvelt::web {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

}  // namespace

// Pixel rows of mode-6 memory, top to bottom, one bit a pixel; a set bit is
// lit (white), as on the screen.
std::string Mode6Png(const std::array<std::uint8_t, 0x4000>& memory) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, kSplashWidth, kSplashHeight, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::array<png_byte, kSplashBytesPerRow> line{};
  for (int row = 0; row < kSplashHeight; ++row) {
    for (int b = 0; b < kSplashBytesPerRow; ++b)
      line[static_cast<std::size_t>(b)] = memory[Mode6Offset(row, b)];
    png_write_row(png, line.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

PageResponse PageSession::SplashPng() {
  std::array<std::uint8_t, 0x4000> memory{};
  DecodeSplashPicture(db_.SplashPicture(), memory);
  PageResponse r;
  r.contentType = "image/png";
  r.body = Mode6Png(memory);
  if (r.body.empty()) return ErrorPage(500, "The picture could not be encoded.");
  return r;
}

}  // namespace orvelt::web
