// What the server has answered, for /metrics in the Prometheus text
// exposition format (version 0.0.4). The counters are kept per route
// pattern, never per path, so a client cannot make the series grow.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "web/request_record.h"

namespace orvelt::web {

inline constexpr char kMetricsType[] = "text/plain; version=0.0.4; charset=utf-8";

// The moment's state of the server that /metrics shows beside the counters.
struct ServingState {
  bool ready = false;
  int engines = 0;
  int busy = 0;
  int waiting = 0;
  std::string edition;  // "" when unknown
  double loadedAt = 0;  // seconds since the epoch; 0 when never loaded
  std::uint64_t reloadsSucceeded = 0;
  std::uint64_t reloadsFailed = 0;
  std::uint64_t rejected = 0;  // refused for overload
  double startedAt = 0;        // the process's start, seconds since the epoch
};

class Metrics {
 public:
  // Upper bounds of the latency histogram's buckets, in seconds.
  static constexpr std::array<double, 16> kBuckets = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                      0.01,   0.025,   0.05,   0.1,   0.25,   0.5,
                                                      1,      2.5,     5,      10};

  // Counts one answered request; thread-safe.
  void Observe(const RequestRecord& record);
  // The exposition text of the counters and of state.
  std::string Render(const ServingState& state) const;

 private:
  struct Latency {
    std::array<std::uint64_t, kBuckets.size()> buckets{};  // not cumulative; summed when written
    std::uint64_t count = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;
  // (route, method, status) -> requests
  std::map<std::tuple<std::string, std::string, int>, std::uint64_t> requests_;
  std::map<std::string, Latency> latency_;  // by route
  std::uint64_t bytes_ = 0;
};

// A label value as the exposition format quotes it: \ " and line feed escaped.
std::string EscapeLabel(const std::string& value);

}  // namespace orvelt::web
