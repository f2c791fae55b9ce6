/*
 * Turns a request parsed by Beast into the one the handlers take, and decides on the way which
 * requests are refused. SetLimits prepares a parser before it reads, CheckHead judges the head
 * once it is whole, CheckUntakenBody looks at what is left between body reads, and
 * ToHandlerRequest consumes the finished message. Each check gives a Refusal whose status 0 means
 * go on; RefusalOf gives one for a parser error. No state is kept between requests.
 */
#include "web/http_request.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace orvelt::web {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, so a char past 0x7F has to
           // pass through unsigned char.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of name=VALUE or name="VALUE" in a header's parameters.
std::string HeaderParameter(std::string_view header, std::string_view name) {
  std::size_t at = 0;
  while ((at = header.find(';', at)) != std::string_view::npos) {
    std::string_view rest = Trim(header.substr(at + 1));
    at += 1;
    // The equals sign must follow the name directly, so a longer parameter that begins with the
    // same letters is passed over. The search starts after a semicolon, so the header's leading
    // value, such as form-data, is never taken for a parameter.
    if (!StartsWithNoCase(rest, name) || rest.size() <= name.size() || rest[name.size()] != '=')
      continue;
    rest.remove_prefix(name.size() + 1);
    if (!rest.empty() && rest.front() == '"') {
      // With no closing quote, the rest of the header is the value.
      const std::size_t close = rest.find('"', 1);
      return std::string(
          rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(Trim(rest.substr(0, rest.find(';'))));
  }
  return {};
}

// multipart/form-data (RFC 7578): every part into files, as the handlers
// expect of a form.
bool ParseMultipart(std::string_view body, const std::string& boundary,
                    httplib::MultipartFormDataMap& files) {
  if (boundary.empty() || boundary.size() > 200) return false;
  const std::string delimiter = "--" + boundary;
  std::size_t at = body.find(delimiter);
  if (at == std::string_view::npos) return false;
  at += delimiter.size();
  while (true) {
    // Here at stands just past a delimiter: two dashes mark the closing one, a line break the
    // start of another part's headers, and anything else makes the form unreadable.
    if (body.substr(at, 2) == "--") return true;
    if (body.substr(at, 2) != "\r\n") return false;
    at += 2;
    const std::size_t headEnd = body.find("\r\n\r\n", at);
    if (headEnd == std::string_view::npos) return false;
    httplib::MultipartFormData part;
    // The blank line is left out, so the last header line has no line break after it and the loop
    // takes it to the end of head.
    std::string_view head = body.substr(at, headEnd - at);
    while (!head.empty()) {
      const std::size_t eol = head.find("\r\n");
      const std::string_view line = head.substr(0, eol);
      head = eol == std::string_view::npos ? std::string_view{} : head.substr(eol + 2);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return false;
      const std::string_view name = Trim(line.substr(0, colon));
      const std::string_view value = Trim(line.substr(colon + 1));
      if (EqualsNoCase(name, "Content-Disposition")) {
        part.name = HeaderParameter(value, "name");
        part.filename = HeaderParameter(value, "filename");
      } else if (EqualsNoCase(name, "Content-Type")) {
        part.content_type = std::string(value);
      }
    }
    const std::size_t contentStart = headEnd + 4;
    // The line break before a delimiter belongs to the delimiter, not the content: abc, a line
    // break and the delimiter give a content of 3 bytes. An empty part is found too, since the
    // search begins right at the content's start.
    const std::size_t next = body.find("\r\n" + delimiter, contentStart);
    if (next == std::string_view::npos) return false;
    part.content = std::string(body.substr(contentStart, next - contentStart));
    // The map is a multimap, so several parts of one name are all kept. The key is built before
    // the part is moved from, which lets both come from the same object.
    files.emplace(part.name, std::move(part));
    at = next + 2 + delimiter.size();
  }
}

void ParseForm(const std::string& text, httplib::Params& params) {
  httplib::Params raw;
  // The UTF-8 check comes after this decoding, because an escape such as %FF becomes a bad byte
  // only here.
  httplib::detail::parse_query_text(text, raw);
  for (auto& [name, value] : raw) params.emplace(ValidUtf8(name), ValidUtf8(value));
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // The second byte's range is narrowed for four lead bytes to rule out overlong forms,
    // surrogates and values past the last code point; later bytes take the full range.
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    }
    // The length is compared first, so a sequence cut off by the end of the text is never read
    // past it. A lead byte that starts no sequence leaves length at 0 and fails here too.
    bool ok = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; ok && k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    }
    if (ok) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // One byte is skipped, not the whole failed sequence, so a good character after it is not
      // lost: E2 82 41 becomes two U+FFFD and then A.
      ++i;
    }
  }
  return out;
}

bool IsLoopbackHost(std::string_view host) {
  std::string_view name = host;
  if (!name.empty() && name.front() == '[') {
    const std::size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    name = name.substr(1, close - 1);
    // Whatever follows the bracket, such as a port, is not looked at.
    return name == "::1";
  }
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos) name = name.substr(0, colon);
  // A fully qualified name may end in a dot, so localhost. counts as localhost.
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (EqualsNoCase(name, "localhost")) return true;
  // 127.0.0.0/8 as a dotted quad.
  if (name.substr(0, 4) != "127.") return false;
  int parts = 0;
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t dot = std::min(name.find('.', at), name.size());
    const std::string_view part = name.substr(at, dot - at);
    // At most three digits reach stoi, so it can neither throw nor overflow.
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoi(std::string(part)) > 255)
      return false;
    ++parts;
    at = dot + 1;
  }
  return parts == 4;
}

namespace {

// Both the callback that raises this error and RefusalOf, which recognises it, take it from here,
// so the two compare equal.
boost::beast::error_code LongChunkLine() {
  return boost::system::errc::make_error_code(boost::system::errc::value_too_large);
}

// Holds nothing, so every parser may share it.
auto kChunkLineCheck = [](std::uint64_t, std::string_view extensions,
                          boost::beast::error_code& error) {
  // The 16 bytes held back are room for the chunk size itself, as a 64-bit number has at most 16
  // hex digits; with 4096 the extensions may take 4080.
  if (extensions.size() > kMaxChunkLineBytes - 16) error = LongChunkLine();
};

}  // namespace

void SetLimits(WireParser& parser, const RequestLimits& limits) {
  parser.header_limit(static_cast<std::uint32_t>(limits.headBytes));
  parser.body_limit(limits.bodyBytes);
  // The parser refers to this callback and does not copy it, so it must be an object that outlives
  // the parser.
  parser.on_chunk_header(kChunkLineCheck);
}

Refusal RefusalOf(const boost::beast::error_code& error, const RequestLimits& limits) {
  if (error == http::error::header_limit) {
    return {431,
            "request header fields larger than " + std::to_string(limits.headBytes / 1024) + " KB"};
  }
  if (error == http::error::body_limit) {
    return {413,
            "request body larger than " + std::to_string(limits.bodyBytes / (1024 * 1024)) + " MB"};
  }
  if (error == LongChunkLine()) {
    return {400,
            "a chunk-size line longer than " + std::to_string(kMaxChunkLineBytes / 1024) + " KB"};
  }
  if (error == http::error::bad_content_length) return {400, "bad or repeated Content-Length"};
  if (error == http::error::bad_transfer_encoding)
    return {400, "Transfer-Encoding with Content-Length"};
  // An error not told apart above is still the client's malformed request.
  return {400, "bad request"};
}

Refusal CheckHead(const WireParser& parser, const RequestLimits& limits) {
  const auto& head = parser.get();
  const std::size_t count = static_cast<std::size_t>(std::distance(head.begin(), head.end()));
  if (count > limits.headerCount) {
    return {431, "more than " + std::to_string(limits.headerCount) + " request header fields"};
  }
  // The parser's own limit is not held when a whole head comes in one read.
  std::size_t bytes = head.target().size() + 16;
  for (const auto& field : head) bytes += field.name_string().size() + field.value().size() + 4;
  if (bytes > limits.headBytes) {
    return {431,
            "request header fields larger than " + std::to_string(limits.headBytes / 1024) + " KB"};
  }
  if (head.count(http::field::content_length) > 1) return {400, "repeated Content-Length"};
  if (head.count(http::field::transfer_encoding) > 0) {
    if (head.count(http::field::content_length) > 0)
      return {400, "Transfer-Encoding with Content-Length"};
    if (head.count(http::field::transfer_encoding) > 1 ||
        !EqualsNoCase(Trim(head[http::field::transfer_encoding]), "chunked")) {
      return {501, "only the chunked transfer coding is taken"};
    }
  }
  if (head.count(http::field::content_encoding) > 0 &&
      !EqualsNoCase(Trim(head[http::field::content_encoding]), "identity")) {
    return {415, "encoded request bodies are not taken; send it as it is"};
  }
  const std::size_t hosts = head.count(http::field::host);
  // HTTP/1.0 has no duty to send Host, so a missing one is refused from version 1.1 on.
  if (hosts > 1 || (hosts == 0 && head.version() >= 11))
    return {400, "a request needs one Host header"};
  if (limits.checkHost && hosts == 1) {
    const std::string_view host = Trim(head[http::field::host]);
    bool allowed = IsLoopbackHost(host);
    if (!allowed) {
      std::string_view name = host;
      // Takes the port off a name or IPv4 address. A bracketed IPv6 address has colons of its own
      // and is left whole.
      if (name.find(':') != std::string_view::npos && name.front() != '[')
        name = name.substr(0, name.find(':'));
      for (const std::string& other : limits.hostsAllowed)
        allowed = allowed || EqualsNoCase(name, other);
    }
    if (!allowed) return {421, "this server answers only requests for its own address"};
  }
  return {};
}

Refusal CheckUntakenBody(std::string_view untaken, const RequestLimits& limits) {
  if (untaken.size() <= kMaxChunkLineBytes) return {};
  // The CRLF that ends the chunk before may lead.
  std::string_view line = untaken.substr(0, 2) == "\r\n" ? untaken.substr(2) : untaken;
  const std::size_t end = line.find("\r\n");
  // The leading hex digits are the chunk size. When they are all zeros this is the last chunk and
  // what follows is the trailer, which gets the larger headBytes bound; any other long remainder
  // is a size line that has not ended.
  const std::string_view size = line.substr(0, line.find_first_not_of("0123456789abcdefABCDEF"));
  const bool lastChunk = !size.empty() && size.find_first_not_of('0') == std::string_view::npos;
  if (end != std::string_view::npos && end <= kMaxChunkLineBytes && lastChunk) {
    if (untaken.size() <= limits.headBytes) return {};
    return {431, "request trailer fields larger than " + std::to_string(limits.headBytes / 1024) +
                     " KB"};
  }
  return RefusalOf(LongChunkLine(), limits);
}

Refusal ToHandlerRequest(WireRequest&& wire, httplib::Request& request) {
  request.method = std::string(wire.method_string());
  request.target = std::string(wire.target());
  request.version = wire.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
  const std::string_view target = wire.target();
  const std::size_t question = target.find('?');
  // The query is cut off before decoding, so an escaped question mark (%3F) stays part of the
  // path. With false a plus sign stays a plus; in parameters it means a space.
  request.path = httplib::detail::decode_url(std::string(target.substr(0, question)), false);
  for (const auto& field : wire) {
    request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  }
  if (question != std::string_view::npos)
    ParseForm(std::string(target.substr(question + 1)), request.params);
  // Just the body is moved out; target still points into wire's header fields, which stay as they
  // were.
  request.body = std::move(wire.body());
  const std::string type = request.get_header_value("Content-Type");
  if (StartsWithNoCase(type, "application/x-www-form-urlencoded")) {
    // Form fields join the query's parameters in one multimap, so a name given in both places has
    // both values.
    ParseForm(request.body, request.params);
  } else if (StartsWithNoCase(type, "multipart/form-data")) {
    if (!ParseMultipart(request.body, HeaderParameter(type, "boundary"), request.files)) {
      return {400, "the form's parts cannot be read"};
    }
  }
  return {};
}

}  // namespace orvelt::web
