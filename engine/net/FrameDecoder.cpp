/*
 * Cuts a byte stream into length-prefixed payloads and builds such frames for sending. Feed
 * appends to buf_, Next reads the header at start_ and moves start_ past what it used, and Compact
 * reclaims that used front. A length over the cap becomes skip_, which is worked down to zero
 * before another header is read.
 */
#include "engine/net/FrameDecoder.h"

#include <algorithm>

namespace engine::net {

void FrameDecoder::Feed(std::span<const uint8_t> bytes) {
  // Skipped bytes are dropped before they are ever copied.
  if (skip_ > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(skip_, bytes.size()));
    skip_ -= n;
    bytes = bytes.subspan(n);
  }
  if (bytes.empty()) return;
  Compact();
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

void FrameDecoder::DropSkipped() {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(skip_, bufferedBytes()));
  skip_ -= n;
  start_ += n;
}

void FrameDecoder::Compact() {
  if (start_ == 0) return;
  if (start_ == buf_.size()) {
    buf_.clear();
    start_ = 0;
  } else if (start_ >= buf_.size() / 2) {
    // Waiting until the used part is at least half means the bytes moved down never outnumber
    // those dropped.
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
}

FrameDecoder::Result FrameDecoder::Next(std::vector<uint8_t>& payload) {
  DropSkipped();
  if (skip_ > 0 || bufferedBytes() < kHeaderBytes) return Result::NeedMore;
  const uint8_t* h = buf_.data() + start_;
  // Header bytes 00 00 01 02 give 258.
  const uint64_t length = (uint64_t{h[0]} << 24) | (uint64_t{h[1]} << 16) | (uint64_t{h[2]} << 8) | h[3];
  if (length > maxPayload_) {
    start_ += kHeaderBytes;
    skip_ = length;
    // With a cap of 100, an announced 150 and 30 payload bytes buffered, this drops the 30 and
    // leaves skip_ at 120 for Feed.
    DropSkipped();
    Compact();
    return Result::Oversized;
  }
  if (bufferedBytes() < kHeaderBytes + length) return Result::NeedMore;
  const auto first = buf_.begin() + static_cast<std::ptrdiff_t>(start_ + kHeaderBytes);
  payload.assign(first, first + static_cast<std::ptrdiff_t>(length));
  start_ += kHeaderBytes + static_cast<size_t>(length);
  Compact();
  return Result::Frame;
}

std::vector<uint8_t> FrameDecoder::Encode(std::span<const uint8_t> payload) {
  if (payload.size() > 0xFFFFFFFFull) return {};
  const uint32_t n = static_cast<uint32_t>(payload.size());
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + payload.size());
  out.push_back(static_cast<uint8_t>(n >> 24));
  out.push_back(static_cast<uint8_t>(n >> 16));
  out.push_back(static_cast<uint8_t>(n >> 8));
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace engine::net
