/*
 * Rewrites text so that HTML content, attribute values, URL components and JSON inside a page can
 * carry it, building a new string one character at a time. The two HTML functions share one
 * routine and differ by its flag; the URL and JSON functions each have their own loop, and none of
 * them keeps state.
 */
#include "web/escape.h"

namespace orvelt::web {

namespace {

std::string Entities(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '`':
        out += attribute ? "&#96;" : "`";
        break;
      case '=':
        out += attribute ? "&#61;" : "=";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string EscapeHtml(std::string_view text) { return Entities(text, false); }
std::string EscapeAttribute(std::string_view text) { return Entities(text, true); }

std::string EscapeUrl(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, so that the shift below gives 0 to 15 for bytes past 0x7F too: 0xE9 splits into 14
    // and 9 and is written %E9.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '_' || b == '.' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string JsonForHtml(const nlohmann::json& value) {
  // Non-ASCII text stays as UTF-8 bytes here, so the loop has to look for the separators in their
  // three-byte form. The replace handler keeps dump from throwing on bad UTF-8.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<')
      out += "\\u003c";
    else if (c == '>')
      out += "\\u003e";
    else if (c == '&')
      out += "\\u0026";
    else if (text.compare(i, 3, "\xE2\x80\xA8") == 0)
      out += "\\u2028", i += 2;
    else if (text.compare(i, 3, "\xE2\x80\xA9") == 0)
      out += "\\u2029", i += 2;
    else
      out += c;
  }
  return out;
}

}  // namespace orvelt::web
