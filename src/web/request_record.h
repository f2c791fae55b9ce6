// One answered request, as the server's observer sees it: for the access log
// and the metrics. Every request the server answers gets one, including the
// errors and the requests it refused before any route saw them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvelt::web {

struct RequestRecord {
  std::string method;
  std::string target;  // as sent: path and query
  std::string route;   // the matched route's pattern; empty when none matched
  int status = 0;
  std::size_t bytes = 0;    // body bytes sent
  std::int64_t micros = 0;  // from the request's head read to the answer written
  std::string remote;       // the peer's address
  std::string userAgent;
  std::string referer;
};

}  // namespace orvelt::web
