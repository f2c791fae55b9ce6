/*
 * Writes JSON piece by piece into the caller's string. Each value and key first passes Next, which
 * places commas, line breaks and indentation from the stack of open containers and the flag for a
 * key awaiting its value. Opens and closes must pair, since Close reads the top of that stack.
 */
#include "query/json_writer.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace orvelt::query {

void JsonOut::AppendString(std::string& out, std::string_view text) {
  // Printable ASCII needs only quotes and backslashes escaped; anything else
  // (controls, UTF-8, bad bytes) goes through the library's own escaping.
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E) {
      // The replace handler turns bad UTF-8 into U+FFFD, where the library's default would throw.
      out += nlohmann::json(std::string(text))
                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
  }
  out.push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

void JsonOut::Indent(int depth) { out_.append(static_cast<std::size_t>(depth) * 2, ' '); }

void JsonOut::Next() {
  // A value right after its key stands on the same line and takes no comma.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (filled_.empty()) return;
  if (compact_) {
    if (filled_.back()) out_.push_back(',');
    filled_.back() = true;
    return;
  }
  out_ += filled_.back() ? ",\n" : "\n";
  filled_.back() = true;
  Indent(depth_);
}

JsonOut& JsonOut::Open(char bracket) {
  // Must come before the push: the separator belongs to the container around this one.
  Next();
  out_.push_back(bracket);
  filled_.push_back(false);
  ++depth_;
  return *this;
}

JsonOut& JsonOut::Close(char bracket) {
  --depth_;
  // An empty container closes on the same line, as {} or [].
  if (filled_.back() && !compact_) {
    out_.push_back('\n');
    Indent(depth_);
  }
  filled_.pop_back();
  out_.push_back(bracket);
  return *this;
}

JsonOut& JsonOut::Key(std::string_view key) {
  Next();
  AppendString(out_, key);
  out_ += compact_ ? ":" : ": ";
  afterKey_ = true;
  return *this;
}

JsonOut& JsonOut::String(std::string_view text) {
  Next();
  AppendString(out_, text);
  return *this;
}

JsonOut& JsonOut::Int(std::int64_t value) {
  Next();
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
  return *this;
}

JsonOut& JsonOut::Bool(bool value) {
  Next();
  out_ += value ? "true" : "false";
  return *this;
}

JsonOut& JsonOut::Null() {
  Next();
  out_ += "null";
  return *this;
}

JsonOut& JsonOut::Strings(const std::vector<std::string>& texts) {
  BeginArray();
  for (const auto& text : texts) String(text);
  return EndArray();
}

}  // namespace orvelt::query
