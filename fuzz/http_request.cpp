// Any bytes as what a client sends: the parser with the server's limits and
// the checks every request passes either refuse them with a status or give
// a request within the limits, whose parameters are UTF-8.
#include "web/http_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_http_request: %s\n", what);
    std::abort();
  }
}

// Status 0 means the request was accepted; any other status must be a 4xx or 5xx and carry a
// reason.
void CheckRefusal(const orvelt::web::Refusal& refusal) {
  Check(refusal.status == 0 || (refusal.status >= 400 && refusal.status < 600),
        "a refusal's status");
  Check(refusal.status == 0 || !refusal.reason.empty(), "a refusal without a reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvelt::web;
  RequestLimits limits;
  limits.headBytes = 4096;
  limits.headerCount = 20;
  limits.bodyBytes = 8192;
  // The low bit of the first byte turns the host check on, and that byte still belongs to the
  // request: "G" (0x47) turns it on, "P" (0x50) leaves it off.
  limits.checkHost = size > 0 && (data[0] & 1) != 0;
  limits.hostsAllowed = {"orvelt.example"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);

  // Requests one after another on one connection, as pipelined.
  for (int round = 0; round < 4 && !rest.empty(); ++round) {
    // Each round needs a new parser, since a parser holds one message; rest carries the unread
    // bytes over to the next request.
    WireParser parser;
    SetLimits(parser, limits);
    // Eager parsing lets one put go on from the header into the body.
    parser.eager(true);
    boost::beast::error_code error;
    bool checked = false;
    while (!rest.empty() && !parser.is_done()) {
      const std::size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
      rest.remove_prefix(used);
      if (error == http::error::need_more) {
        // Cleared so that a request merely cut short is not taken for a refusal below; it ends at
        // the is_done test instead.
        error = {};
        if (parser.is_header_done()) CheckRefusal(CheckUntakenBody(rest, limits));
        break;
      }
      if (error) break;
      if (parser.is_header_done() && !checked) {
        checked = true;
        const Refusal refusal = CheckHead(parser, limits);
        CheckRefusal(refusal);
        if (refusal.status != 0) return 0;
        const auto& head = parser.get();
        // Either combination would leave the body's end ambiguous, and with it the start of the
        // next pipelined request.
        Check(head.count(http::field::content_length) <= 1, "two lengths passed");
        Check(head.count(http::field::content_length) == 0 ||
                  head.count(http::field::transfer_encoding) == 0,
              "length and chunked passed");
      }
      // Without progress the same bytes would be offered forever.
      if (used == 0) break;
    }
    if (error) {
      CheckRefusal(RefusalOf(error, limits));
      return 0;
    }
    if (!parser.is_done()) return 0;
    if (!checked) CheckRefusal(CheckHead(parser, limits));
    WireRequest wire = parser.release();
    Check(wire.body().size() <= limits.bodyBytes, "a body past the limit");
    httplib::Request request;
    const Refusal refusal = ToHandlerRequest(std::move(wire), request);
    CheckRefusal(refusal);
    for (const auto& [name, value] : request.params) {
      // A string passes only if ValidUtf8 returns it unchanged.
      Check(ValidUtf8(name) == name && ValidUtf8(value) == value, "a parameter that is not UTF-8");
    }
  }
  return 0;
}
