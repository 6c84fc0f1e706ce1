#pragma once
// Percent-encoding (RFC 3986) for addresses, mail links and file URIs.
#include <string>
#include <string_view>

namespace tkr {

// Every byte but the unreserved characters (letters, digits, "-", ".", "_",
// "~") and those of `keep` becomes "%XX", upper-case hex.
std::string PercentEncode(std::string_view text, std::string_view keep = {});

}  // namespace tkr
