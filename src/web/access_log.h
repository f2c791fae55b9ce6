// One line per answered request on a file descriptor (standard error, so
// that the journal keeps it): the combined log format with the route and
// the microseconds after it, or a JSON object a line.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "web/request_record.h"

namespace orvelt::web {

enum class AccessLogFormat { kOff, kCombined, kJson };

// "off", "combined", "json"; nothing for another word.
std::optional<AccessLogFormat> ParseAccessLogFormat(const std::string& word);

// The line for a request answered at `when` (its line feed included).
std::string AccessLogLine(AccessLogFormat format, const RequestRecord& record,
                          std::chrono::system_clock::time_point when);

class AccessLog {
 public:
  AccessLog(AccessLogFormat format, int fd) : format_(format), fd_(fd) {}
  // Writes the record's line whole; thread-safe. Probes (/healthz, /readyz,
  // /metrics) are left out: a load balancer asks them every few seconds.
  void Write(const RequestRecord& record);
  bool On() const { return format_ != AccessLogFormat::kOff; }

 private:
  AccessLogFormat format_;
  int fd_;
  std::mutex mutex_;
};

// Whether a route is one of the probes the access log leaves out.
bool IsProbeRoute(const std::string& route);

}  // namespace orvelt::web
