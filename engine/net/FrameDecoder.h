#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine::net {

// Length-prefixed frames over a byte stream: a 4-byte big-endian payload length, then the payload.
// The decoder is incremental (feed whatever a read returned, then take frames until NeedMore) and
// never buffers more than one frame beyond the cap: a frame announced larger than the cap is
// reported once and its bytes are skipped as they arrive.
class FrameDecoder {
 public:
  static constexpr size_t kHeaderBytes = 4;
  enum class Result { Frame, NeedMore, Oversized };

  explicit FrameDecoder(size_t maxPayloadBytes) : maxPayload_(maxPayloadBytes) {}

  void Feed(std::span<const uint8_t> bytes);
  // The next whole frame's payload goes to `payload` (Frame); Oversized reports a dropped frame.
  Result Next(std::vector<uint8_t>& payload);

  size_t maxPayloadBytes() const { return maxPayload_; }
  size_t bufferedBytes() const { return buf_.size() - start_; }
  // Bytes of a dropped oversized frame still to be skipped.
  uint64_t skipping() const { return skip_; }

  // Header + payload. Empty when the payload does not fit a 32-bit length.
  static std::vector<uint8_t> Encode(std::span<const uint8_t> payload);

 private:
  void DropSkipped();
  void Compact();

  size_t maxPayload_;
  std::vector<uint8_t> buf_;
  size_t start_ = 0;
  uint64_t skip_ = 0;
};

}  // namespace engine::net
