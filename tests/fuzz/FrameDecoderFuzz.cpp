// Frame decoder and packet codec against arbitrary bytes. The first byte picks the frame cap and the
// second the read size, so one input is cut into reads the way a socket might deliver it. Checked:
// no crash or sanitizer report, the same frames whatever the read sizes, no frame above the cap, the
// buffer never holding a whole frame's worth that Next did not hand out, and every packet the codec
// accepts surviving a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/net/FrameDecoder.h"
#include "engine/net/PacketCodec.h"

namespace {

using engine::net::FrameDecoder;
using engine::net::PacketCodec;

struct Outcome {
  std::vector<std::vector<uint8_t>> frames;
  size_t oversized = 0;
  bool operator==(const Outcome&) const = default;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

void Drain(FrameDecoder& d, Outcome& out) {
  std::vector<uint8_t> payload;
  for (;;) {
    const auto r = d.Next(payload);
    if (r == FrameDecoder::Result::NeedMore) break;
    if (r == FrameDecoder::Result::Oversized) {
      ++out.oversized;
      continue;
    }
    Check(payload.size() <= d.maxPayloadBytes());
    out.frames.push_back(payload);
  }
  // Whatever is left is less than one whole frame.
  Check(d.skipping() > 0 || d.bufferedBytes() < FrameDecoder::kHeaderBytes + d.maxPayloadBytes());
}

Outcome Decode(std::span<const uint8_t> bytes, size_t cap, size_t readSize) {
  FrameDecoder d(cap);
  Outcome out;
  for (size_t at = 0; at < bytes.size(); at += readSize) {
    d.Feed(bytes.subspan(at, std::min(readSize, bytes.size() - at)));
    Drain(d, out);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t cap = 1 + data[0] * 16;  // 1 .. 4081 bytes
  const size_t readSize = 1 + data[1];
  const std::span<const uint8_t> bytes(data + 2, size - 2);

  const Outcome whole = Decode(bytes, cap, bytes.empty() ? 1 : bytes.size());
  Check(Decode(bytes, cap, readSize) == whole);

  for (const auto& frame : whole.frames) {
    const auto packet = PacketCodec::Decode(frame);
    if (!packet) continue;
    const auto again = PacketCodec::Decode(PacketCodec::Encode(*packet));
    Check(again.has_value() && *again == *packet);
    // Frames built by Encode read back as themselves.
    const auto framed = FrameDecoder::Encode(frame);
    const Outcome one = Decode(framed, frame.size(), framed.size());
    Check(one.frames.size() == 1 && one.frames[0] == frame && one.oversized == 0);
  }
  return 0;
}
