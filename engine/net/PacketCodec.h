#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/net/Packet.h"

namespace engine::net {

// Packets to and from MessagePack payloads (docs/protocol.md). Decoding treats its input as hostile:
// anything that is not exactly one well-formed packet of a known type is refused, never half-read.
class PacketCodec {
 public:
  static constexpr size_t kMaxStringBytes = 1024;
  static constexpr size_t kMaxKeyBytes = 64;
  static constexpr size_t kMaxEntries = 64;

  static std::vector<uint8_t> Encode(const Packet& packet);
  // `why`, when given, receives a short reason for a refusal (for the log).
  static std::optional<Packet> Decode(std::span<const uint8_t> payload, std::string* why = nullptr);
};

}  // namespace engine::net
