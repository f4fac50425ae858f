/*
 * Checks that a stream of length-prefixed frames is cut back into payloads no matter how the bytes
 * arrive. Encoded frames are joined into one stream and fed piece by piece, and after each piece
 * the decoder is drained until it asks for more. An oversized frame is reported and skipped by
 * count, so memory stays bounded and the following frame is still found.
 */
#include "engine/net/FrameDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::net {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Feeds `stream` in pieces of `chunk` bytes and collects what comes out.
std::vector<std::string> Decode(FrameDecoder& d, const std::vector<uint8_t>& stream, size_t chunk,
                                int* oversized) {
  std::vector<std::string> frames;
  std::vector<uint8_t> payload;
  for (size_t i = 0; i < stream.size(); i += chunk) {
    // The last piece may be shorter than `chunk`, and a subspan reaching past the end would be
    // undefined, hence the min.
    d.Feed(std::span<const uint8_t>(stream).subspan(i, std::min(chunk, stream.size() - i)));
    // One piece can complete several frames, so a single call per feed would leave finished ones
    // behind: a chunk of 1000 delivers all three short test frames at once.
    for (;;) {
      const auto r = d.Next(payload);
      if (r == FrameDecoder::Result::NeedMore) break;
      if (r == FrameDecoder::Result::Oversized) ++*oversized;
      if (r == FrameDecoder::Result::Frame) frames.emplace_back(payload.begin(), payload.end());
      EXPECT_LE(d.bufferedBytes(), d.maxPayloadBytes() + FrameDecoder::kHeaderBytes + chunk);
    }
  }
  return frames;
}

TEST(FrameDecoderTest, SameFramesWhateverTheReadSizes) {
  const auto stream = Concat({FrameDecoder::Encode(Bytes("hello")), FrameDecoder::Encode({}),
                              FrameDecoder::Encode(Bytes(std::string(300, 'x')))});
  for (size_t chunk : {1, 3, 4, 5, 7, 64, 1000}) {
    FrameDecoder d(512);
    int oversized = 0;
    const auto frames = Decode(d, stream, chunk, &oversized);
    ASSERT_EQ(frames.size(), 3u) << "chunk " << chunk;
    EXPECT_EQ(frames[0], "hello");
    EXPECT_EQ(frames[1], "");
    EXPECT_EQ(frames[2], std::string(300, 'x'));
    EXPECT_EQ(oversized, 0);
    EXPECT_EQ(d.bufferedBytes(), 0u);
  }
}

TEST(FrameDecoderTest, OversizedFrameIsSkippedOnceAndTheNextFrameSurvives) {
  const auto big = FrameDecoder::Encode(Bytes(std::string(5000, 'b')));
  const auto stream = Concat({FrameDecoder::Encode(Bytes("a")), big, FrameDecoder::Encode(Bytes("c"))});
  for (size_t chunk : {1, 100, 4096, 100000}) {
    FrameDecoder d(64);
    int oversized = 0;
    const auto frames = Decode(d, stream, chunk, &oversized);
    EXPECT_EQ(oversized, 1) << "chunk " << chunk;
    EXPECT_EQ(frames, (std::vector<std::string>{"a", "c"})) << "chunk " << chunk;
    EXPECT_EQ(d.skipping(), 0u);
  }
}

TEST(FrameDecoderTest, HugeAnnouncedLengthIsNeverBuffered) {
  FrameDecoder d(64);
  const std::vector<uint8_t> header = {0xFF, 0xFF, 0xFF, 0xFF};
  d.Feed(header);
  std::vector<uint8_t> payload;
  EXPECT_EQ(d.Next(payload), FrameDecoder::Result::Oversized);
  const std::vector<uint8_t> junk(100000, 0x41);
  d.Feed(junk);
  EXPECT_EQ(d.Next(payload), FrameDecoder::Result::NeedMore);
  EXPECT_EQ(d.bufferedBytes(), 0u);
  // The junk counts against the announced length: 4294967295 - 100000 = 4294867295 bytes are still
  // to be dropped.
  EXPECT_EQ(d.skipping(), 0xFFFFFFFFull - junk.size());
}

}  // namespace
}  // namespace engine::net
