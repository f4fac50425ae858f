#pragma once
#include <optional>
#include <string_view>
#include <vector>

namespace brannoch::server {

// Dotted numeric client versions ("1.2.10"); missing parts count as 0, so "1.2" equals "1.2.0".
class ClientVersion {
 public:
  static std::optional<ClientVersion> Parse(std::string_view text);
  bool operator<(const ClientVersion& other) const;

 private:
  std::vector<int> parts_;
};

}  // namespace brannoch::server
