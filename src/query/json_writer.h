// JSON text written straight into a buffer, laid out byte for byte as the
// commands' nlohmann dump (two-space indent, "key": value, UTF-8 kept, bad
// bytes as U+FFFD), so that long lists need no document in memory.
// Objects hold their keys sorted, as nlohmann's do: callers give keys in
// that order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvelt::query {

class JsonOut {
 public:
  // depth: the indentation level the first value is written at.
  explicit JsonOut(std::string& out, int depth = 0) : out_(out), depth_(depth) {}
  // On one line without spaces, as the library's dump(-1): the web answers.
  static JsonOut Compact(std::string& out) {
    JsonOut json(out);
    json.compact_ = true;
    return json;
  }

  JsonOut& BeginObject() { return Open('{'); }
  JsonOut& EndObject() { return Close('}'); }
  JsonOut& BeginArray() { return Open('['); }
  JsonOut& EndArray() { return Close(']'); }
  JsonOut& Key(std::string_view key);
  JsonOut& String(std::string_view text);
  JsonOut& Int(std::int64_t value);
  JsonOut& Bool(bool value);
  JsonOut& Null();
  JsonOut& Strings(const std::vector<std::string>& texts);

  // A string as nlohmann writes it, quotes included.
  static void AppendString(std::string& out, std::string_view text);

 private:
  JsonOut& Open(char bracket);
  JsonOut& Close(char bracket);
  // The separator and indentation before a value or key.
  void Next();
  void Indent(int depth);

  std::string& out_;
  int depth_;
  // Per open container: whether it holds anything yet.
  std::vector<bool> filled_;
  bool afterKey_ = false;
  bool compact_ = false;
};

}  // namespace orvelt::query
