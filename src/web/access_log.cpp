/*
 * Turns a finished request into one line of text and puts that line on a file descriptor. Write
 * drops the record when logging is off or the route is a probe, has AccessLogLine build the text
 * from the record and the current time, then sends it under the mutex. Combined lines pass their
 * text fields through Quoted or Bare, while for JSON the library does the escaping. Times are UTC
 * in both.
 */
#include "web/access_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "web/ops_routes.h"

namespace orvelt::web {

namespace {

// A field of the combined format in its quotes: what would end the field or
// the line, and every byte outside printable ASCII, as \xHH.
std::string Quoted(const std::string& text) {
  if (text.empty()) return "\"-\"";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[5];
      // Four characters and the terminating zero fill the five bytes exactly. A line feed becomes
      // \x0a, so a header cannot begin a second log line.
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Bare(const std::string& text) {
  // Escapes as Quoted does, then cuts the outer quotes, for text that stands unquoted or shares
  // its quotes with other fields; empty text comes back as a lone dash.
  const std::string quoted = Quoted(text);
  return quoted.substr(1, quoted.size() - 2);
}

std::tm Utc(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return parts;
}

}  // namespace

std::optional<AccessLogFormat> ParseAccessLogFormat(const std::string& word) {
  if (word == "off") return AccessLogFormat::kOff;
  if (word == "combined") return AccessLogFormat::kCombined;
  if (word == "json") return AccessLogFormat::kJson;
  return std::nullopt;
}

bool IsProbeRoute(const std::string& route) {
  return route == kHealthzPath || route == kReadyzPath || route == kMetricsPath;
}

std::string AccessLogLine(AccessLogFormat format, const RequestRecord& record,
                          std::chrono::system_clock::time_point when) {
  const std::tm parts = Utc(when);
  if (format == AccessLogFormat::kJson) {
    char seconds[32];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &parts);
    // The remainder keeps the milliseconds within the second, and %03d below pads them, so 7
    // prints as .007Z.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    char time[48];
    std::snprintf(time, sizeof time, "%s.%03dZ", seconds, static_cast<int>(millis));
    const nlohmann::json line = {{"time", time},
                                 {"remote", record.remote},
                                 {"method", record.method},
                                 {"target", record.target},
                                 {"route", record.route},
                                 {"status", record.status},
                                 {"bytes", record.bytes},
                                 {"micros", record.micros},
                                 {"referer", record.referer},
                                 {"user_agent", record.userAgent}};
    // Header bytes need not be valid UTF-8, on which dump throws by default; replace writes U+FFFD
    // instead.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  }
  // host ident user [time] "request" status bytes "referer" "agent", then
  // the route pattern and the microseconds.
  char time[40];
  std::strftime(time, sizeof time, "[%d/%b/%Y:%H:%M:%S +0000]", &parts);
  std::string line = record.remote.empty() ? "-" : Bare(record.remote);
  line += " - - ";
  line += time;
  line += " \"" + Bare(record.method) + " " + Bare(record.target) + "\" ";
  line += std::to_string(record.status) + " " + std::to_string(record.bytes) + " ";
  line += Quoted(record.referer) + " " + Quoted(record.userAgent) + " ";
  line += Quoted(record.route) + " " + std::to_string(record.micros) + "\n";
  return line;
}

void AccessLog::Write(const RequestRecord& record) {
  if (format_ == AccessLogFormat::kOff || IsProbeRoute(record.route)) return;
  // The text is complete before the lock is taken, so workers hold the mutex just for the write.
  const std::string line = AccessLogLine(format_, record, std::chrono::system_clock::now());
  // One write a line, so lines from several workers never interleave; a
  // log that cannot be written must not stop the answers.
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t sent = 0;
  while (sent < line.size()) {
    // A short write leaves a remainder: with 50 of 120 bytes sent, the next round starts at byte
    // 50.
    const ssize_t n = ::write(fd_, line.data() + sent, line.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace orvelt::web
