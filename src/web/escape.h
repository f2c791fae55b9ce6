// Escaping of texts where they are written: HTML text, attribute values,
// URL components and JSON placed inside a page. Every text from the
// database or a request goes through one of these.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvelt::web {

// For element content: & < > " ' become entities.
std::string EscapeHtml(std::string_view text);
// For a quoted attribute value; also ` and = so that an unquoted slip
// cannot open a new attribute.
std::string EscapeAttribute(std::string_view text);
// A URL query or path component: everything but A-Z a-z 0-9 - _ . ~ is
// percent-encoded (UTF-8 bytes as they are).
std::string EscapeUrl(std::string_view text);
// JSON text that is safe inside an HTML element: < > & and the line
// separators become \u escapes; bytes that are not UTF-8 become U+FFFD.
std::string JsonForHtml(const nlohmann::json& value);

}  // namespace orvelt::web
