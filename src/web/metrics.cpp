/*
 * Counts answered requests and writes the counts out as Prometheus text. Observe files each record
 * under a request counter, its route's latency histogram and a byte total; Render walks those same
 * maps, then adds the caller's ServingState. One mutex guards what the two share, so they can run
 * on different threads. Label values are narrowed on the way in and escaped on the way out.
 */
#include "web/metrics.h"

#include <charconv>
#include <set>

#include "cli/cli.h"

namespace orvelt::web {

namespace {

// Methods a route can have, and any other word a client sends as one.
std::string MethodLabel(const std::string& method) {
  // The match is exact and case-sensitive: "get" becomes "other". Otherwise each invented method
  // would add a lasting key to requests_.
  static const std::set<std::string> kKnown = {"GET",    "HEAD",  "POST",   "PUT",
                                               "DELETE", "PATCH", "OPTIONS"};
  return kKnown.count(method) ? method : "other";
}

std::string RouteLabel(const std::string& route) { return route.empty() ? "unmatched" : route; }

// The shortest text that reads back as the same double; bucket bounds
// without an exponent, as they are usually written.
std::string Number(double value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "NaN";
}

std::string Bound(double value) {
  char text[64];
  // Fixed notation keeps 0.0001 as "0.0001", where Number gives "1e-04". A value too long for 64
  // characters comes out as "NaN"; kBuckets stops at 10.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return ec == std::errc() ? std::string(text, end) : "NaN";
}

// Call it once per metric, before its samples. help is written as it is, so it must hold no
// backslash or line feed.
void Header(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

void Sample(std::string& out, const std::string& name, const std::string& labels,
            const std::string& value) {
  out += name;
  if (!labels.empty()) out += "{" + labels + "}";
  out += ' ';
  out += value;
  out += '\n';
}

std::string Label(const char* name, const std::string& value) {
  return std::string(name) + "=\"" + EscapeLabel(value) + "\"";
}

}  // namespace

std::string EscapeLabel(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  // A single pass, so the backslash added for a quote or line feed is not escaped again.
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

void Metrics::Observe(const RequestRecord& record) {
  const double seconds = static_cast<double>(record.micros) / 1e6;
  // Finds the first bound not below seconds, since le means less than or equal. 300 micros are
  // 0.0003 s: past 0.0001 and 0.00025 but not 0.0005, so bucket 2. 12 s runs off the end to 16,
  // which has no slot.
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  std::string route = RouteLabel(record.route);
  std::lock_guard<std::mutex> lock(mutex_);
  ++requests_[{route, MethodLabel(record.method), record.status}];
  // route may be moved only here, after the key above has copied it. operator[] starts a new route
  // at zero.
  Latency& latency = latency_[std::move(route)];
  if (bucket < kBuckets.size()) ++latency.buckets[bucket];
  ++latency.count;
  latency.sum += seconds;
  bytes_ += record.bytes;
}

std::string Metrics::Render(const ServingState& state) const {
  std::string out;
  out.reserve(8192);
  {
    // Held for the counters only, so that they agree with each other; state is the caller's own
    // snapshot and needs no lock.
    std::lock_guard<std::mutex> lock(mutex_);
    Header(out, "orvelt_http_requests_total", "counter",
           "Requests answered, by route pattern, method and status.");
    for (const auto& [key, count] : requests_) {
      const auto& [route, method, status] = key;
      Sample(out, "orvelt_http_requests_total",
             Label("route", route) + "," + Label("method", method) + "," +
                 Label("status", std::to_string(status)),
             std::to_string(count));
    }
    Header(out, "orvelt_http_request_duration_seconds", "histogram",
           "Time from a request's head read to its answer written, by route pattern.");
    for (const auto& [route, latency] : latency_) {
      const std::string routeLabel = Label("route", route);
      std::uint64_t cumulative = 0;
      for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        // Stored buckets are separate, but the format wants running totals: 2, 0, 5 is written as
        // 2, 2, 7.
        cumulative += latency.buckets[i];
        Sample(out, "orvelt_http_request_duration_seconds_bucket",
               routeLabel + "," + Label("le", Bound(kBuckets[i])), std::to_string(cumulative));
      }
      // Taken from count, not cumulative, because requests over 10 s are in no bucket: 7 within
      // the bounds and 2 beyond give le="10" 7 and +Inf 9.
      Sample(out, "orvelt_http_request_duration_seconds_bucket", routeLabel + ",le=\"+Inf\"",
             std::to_string(latency.count));
      Sample(out, "orvelt_http_request_duration_seconds_sum", routeLabel, Number(latency.sum));
      Sample(out, "orvelt_http_request_duration_seconds_count", routeLabel,
             std::to_string(latency.count));
    }
    Header(out, "orvelt_http_response_bytes_total", "counter", "Body bytes sent in answers.");
    Sample(out, "orvelt_http_response_bytes_total", "", std::to_string(bytes_));
  }
  Header(out, "orvelt_http_rejected_total", "counter",
         "Requests refused with 503 because too many were waiting.");
  Sample(out, "orvelt_http_rejected_total", "", std::to_string(state.rejected));
  Header(out, "orvelt_engines", "gauge",
         "Query engines opened, one per worker and one per I/O thread.");
  Sample(out, "orvelt_engines", "", std::to_string(state.engines));
  Header(out, "orvelt_engines_busy", "gauge", "Query engines answering a request now.");
  Sample(out, "orvelt_engines_busy", "", std::to_string(state.busy));
  Header(out, "orvelt_requests_waiting", "gauge", "Requests waiting for a free engine now.");
  Sample(out, "orvelt_requests_waiting", "", std::to_string(state.waiting));
  Header(out, "orvelt_ready", "gauge",
         "1 when the data set is open and answering, else 0 (reloading, failed).");
  Sample(out, "orvelt_ready", "", state.ready ? "1" : "0");
  Header(out, "orvelt_data_info", "gauge",
         "The open data set; the edition label is a digest of its files.");
  // The value is a constant 1; the information is in the label.
  Sample(out, "orvelt_data_info", Label("edition", state.edition), "1");
  Header(out, "orvelt_data_loaded_timestamp_seconds", "gauge",
         "When the open data set was loaded.");
  Sample(out, "orvelt_data_loaded_timestamp_seconds", "", Number(state.loadedAt));
  Header(out, "orvelt_reloads_total", "counter", "Reloads of the data set (SIGHUP), by outcome.");
  Sample(out, "orvelt_reloads_total", "outcome=\"success\"",
         std::to_string(state.reloadsSucceeded));
  Sample(out, "orvelt_reloads_total", "outcome=\"failure\"", std::to_string(state.reloadsFailed));
  Header(out, "orvelt_build_info", "gauge", "The program's version.");
  Sample(out, "orvelt_build_info", Label("version", kVersion), "1");
  Header(out, "process_start_time_seconds", "gauge",
         "Start time of the process since the epoch in seconds.");
  Sample(out, "process_start_time_seconds", "", Number(state.startedAt));
  return out;
}

}  // namespace orvelt::web
