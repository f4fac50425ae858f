/*
 * Turns dotted text into a list of integers and orders two such lists part by part, which lets the
 * zone turn away clients below its minimum version.
 */
#include "server/ClientVersion.h"

#include <algorithm>
#include <charconv>

namespace brannoch::server {

std::optional<ClientVersion> ClientVersion::Parse(std::string_view text) {
  constexpr size_t kMaxParts = 6;
  ClientVersion v;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    int n = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // from_chars accepts a minus sign and stops at the first non-digit, so "1.-2", "1.2b" and
    // "1..2" all give nullopt.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || n < 0) return std::nullopt;
    v.parts_.push_back(n);
    if (v.parts_.size() > kMaxParts) return std::nullopt;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return v;
}

bool ClientVersion::operator<(const ClientVersion& other) const {
  const size_t n = std::max(parts_.size(), other.parts_.size());
  for (size_t i = 0; i < n; ++i) {
    const int a = i < parts_.size() ? parts_[i] : 0;
    const int b = i < other.parts_.size() ? other.parts_[i] : 0;
    // For "1.2" against "1.10" the second parts decide: 2 < 10.
    if (a != b) return a < b;
  }
  return false;
}

}  // namespace brannoch::server
