// Reading one HTTP/1.1 request off the wire into the request the handlers
// take, with the limits and checks every request passes first: the parser's
// head and body limits (chunked bodies included), the header count, framing
// that two readers could take differently (RFC 9112: refused), encoded
// bodies (refused, never inflated), and the Host a loopback server answers.
// The transport and the HTTP fuzz target share it.
#pragma once

#include <httplib.h>

#include <boost/beast/http.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvelt::web {

namespace http = boost::beast::http;
using WireRequest = http::request<http::string_body>;
using WireParser = http::request_parser<http::string_body>;

// A chunk-size line with its extensions holds at most this (400 past it).
inline constexpr std::size_t kMaxChunkLineBytes = 4096;

struct RequestLimits {
  std::size_t headBytes = 64 * 1024;  // request line and headers
  std::size_t headerCount = 100;
  std::size_t bodyBytes = 8 * 1024 * 1024;  // after any chunked framing is taken off
  // When the server listens on loopback only the Host names that reach it
  // there are answered (a page that rebinds its name to 127.0.0.1 sends its
  // own); empty hostsAllowed with checkHost false answers any.
  bool checkHost = false;
  std::vector<std::string> hostsAllowed;  // names (no port) answered besides loopback's
};

// A request refused before any handler sees it.
struct Refusal {
  int status = 0;  // 0: none
  std::string reason;
};

// A parser with the limits set, for one request (a chunk-size line whose
// extensions pass kMaxChunkLineBytes is an error the parser gives).
void SetLimits(WireParser& parser, const RequestLimits& limits);
// What the parser's error means to the client (400, 413, 431).
Refusal RefusalOf(const boost::beast::error_code& error, const RequestLimits& limits);
// The checks on a whole head, before the body is read.
Refusal CheckHead(const WireParser& parser, const RequestLimits& limits);
// What the parser left untaken of a body it needs more of: the start of a
// chunk-size line, or the trailer after the last chunk. The parser bounds
// neither, so a line past kMaxChunkLineBytes is refused (400), a trailer
// past headBytes too (431).
Refusal CheckUntakenBody(std::string_view untaken, const RequestLimits& limits);
// The handlers' request: the path decoded, parameters from the query and a
// form body (text that is not UTF-8 becomes U+FFFD), a multipart form's
// files. A form that cannot be read is a Refusal (400).
Refusal ToHandlerRequest(WireRequest&& wire, httplib::Request& request);

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);
// True for a Host value (with or without port) naming this machine's loopback.
bool IsLoopbackHost(std::string_view host);

}  // namespace orvelt::web
