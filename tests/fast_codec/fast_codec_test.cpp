// The fast codec changes no byte: for every input, buffer size and drive,
// packing gives the plain loop's stream, and expanding a stream, good or
// damaged, gives the plain loop's bytes, report, stack and table.
#include "fast_codec/fast_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codec/lzw.h"
#include "codec/packed.h"
#include "machine.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes noise(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
  return bytes;
}

Bytes words(size_t size, uint32_t seed) {
  static const char* const vocabulary[] = {"the ",  "packed ", "file ",   "is ",   "a ",
                                           "code ", "and ",    "table\n", "slot ", "chain "};
  std::mt19937 generator(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    for (const char* w = vocabulary[generator() % std::size(vocabulary)]; *w != 0; ++w)
      bytes.push_back(static_cast<uint8_t>(*w));
  }
  bytes.resize(size);
  return bytes;
}

Bytes alternating(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = i % 2 == 0 ? 'a' : 'b';
  return bytes;
}

struct Input {
  std::string name;
  Bytes bytes;
};

std::vector<Input> inputs() {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  Bytes runs;
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), 1000 + i * 377, static_cast<uint8_t>(i * 7));
  return {{"empty", {}},
          {"one byte", {0x61}},
          {"all byte values", all},
          {"noise 5000", noise(5000, 1)},
          {"noise 200000", noise(200000, 2)},
          {"words 300000", words(300000, 3)},
          // Strings too long for the lanes to join, and for the string cache.
          {"2000000 times z", Bytes(2'000'000, 'z')},
          {"alternating 1000000", alternating(1'000'000)},
          {"runs", runs}};
}

// Code streams of every kind: a loop in the table, free codes, free first
// codes, prefixes filled late, and tables that fill and go on fixed.
std::vector<Input> damaged_streams() {
  std::vector<Input> streams = {{"loop", {0x09, 0x00, 0x0D, 0x3A, 0x72, 0x3C, 0x00, 0xD0}}};
  for (uint32_t seed = 1; seed <= 30; ++seed)
    streams.push_back({"noise " + std::to_string(seed), noise(500 + seed * 211, seed)});
  for (uint32_t seed = 61; seed <= 64; ++seed)
    streams.push_back({"long noise " + std::to_string(seed), noise(40000, seed)});
  return streams;
}

// Buffers that cross every place of a code pair, and the installer's.
constexpr uint16_t BUFFER_SIZES[] = {7, 8, 13, 1001, 32760};

// What an operation left: the output file, and the codec's state.
struct Outcome {
  Bytes bytes;
  bool raised = false;
  uint16_t stack_count = 0;
  std::vector<uint16_t> prefixes;
  bool operator==(const Outcome&) const = default;
};

class FastCodecTest : public testing::Test {
 protected:
  static constexpr uint16_t INPUT_SEGMENT = 0x4000;
  static constexpr uint16_t OUTPUT_SEGMENT = 0x5000;

  FastCodecTest() {
    emu::MachineConfig config;
    config.drives = {{'C', {temp_.path()}}};
    machine_ = std::make_unique<emu::Machine>(config);
  }

  // Runs op from the bytes to C:\OUT.BIN, plain or fast, on a drive with
  // free_space bytes left when one is given.
  Outcome run(void (*op)(FileChannel*, FileChannel*), const Bytes& input, uint16_t buffer_size,
              bool fast, std::optional<uint64_t> free_space = std::nullopt) {
    std::optional<fastcodec::FastCodec> fast_codec;
    if (fast) fast_codec.emplace();
    qz5test::write_file(temp_ / "IN.BIN", input);
    std::filesystem::remove(temp_ / "OUT.BIN");
    machine_->faults.clear();
    if (free_space) machine_->faults.limit_free_space('C', *free_space);
    FileChannel* in = nullptr;
    FileChannel* out = nullptr;
    EXPECT_EQ(channel_open('I', "C:\\IN.BIN", &in, INPUT_SEGMENT, 0, buffer_size), 0);
    EXPECT_EQ(channel_open('O', "C:\\OUT.BIN", &out, OUTPUT_SEGMENT, 0, buffer_size), 0);
    op(in, out);
    Outcome outcome;
    outcome.raised = packed_last_error.raised;
    outcome.stack_count = lzw_expansion.stack_count;
    for (const LzwEntry& entry : lzw_table) outcome.prefixes.push_back(entry.prefix);
    channel_close(out);
    channel_close(in);
    outcome.bytes = qz5test::read_file(temp_ / "OUT.BIN");
    return outcome;
  }

  qz5test::TempDir temp_;
  std::unique_ptr<emu::Machine> machine_;
};

TEST_F(FastCodecTest, PacksAndExpandsAsThePlainLoops) {
  for (const Input& input : inputs()) {
    for (const uint16_t buffer_size : BUFFER_SIZES) {
      if (buffer_size < 1000 && input.bytes.size() > 500'000) continue;  // slow, and said by the others
      const std::string where = input.name + ", buffers of " + std::to_string(buffer_size);
      const Outcome packed = run(lzw_pack, input.bytes, buffer_size, false);
      EXPECT_EQ(run(lzw_pack, input.bytes, buffer_size, true), packed) << where;
      const Outcome expanded = run(lzw_expand, packed.bytes, buffer_size, false);
      EXPECT_EQ(expanded.bytes, input.bytes) << where;
      EXPECT_EQ(run(lzw_expand, packed.bytes, buffer_size, true), expanded) << where;
    }
  }
}

TEST_F(FastCodecTest, ExpandsDamagedStreamsAsThePlainLoop) {
  int raised = 0;
  for (const Input& stream : damaged_streams()) {
    for (const uint16_t buffer_size : BUFFER_SIZES) {
      const Outcome plain = run(lzw_expand, stream.bytes, buffer_size, false);
      raised += plain.raised;
      EXPECT_EQ(run(lzw_expand, stream.bytes, buffer_size, true), plain)
          << stream.name << ", buffers of " << buffer_size;
    }
  }
  EXPECT_GT(raised, 0);  // some of them loop and end with the report
}

TEST_F(FastCodecTest, StopsAtTheFirstFailedWriteAsThePlainLoops) {
  // A drive that fills at byte 0, inside the first buffer-full and behind
  // several: the same bytes reach the file, and the same state is left.
  const Bytes input = words(300000, 7);
  const Bytes stream = run(lzw_pack, input, 32760, false).bytes;
  for (const uint64_t free_space : {uint64_t(0), uint64_t(500), uint64_t(70000)}) {
    for (const uint16_t buffer_size : {uint16_t(13), uint16_t(1001), uint16_t(32760)}) {
      const std::string where =
          std::to_string(free_space) + " bytes free, buffers of " + std::to_string(buffer_size);
      const Outcome expanded = run(lzw_expand, stream, buffer_size, false, free_space);
      EXPECT_EQ(expanded.bytes.size(), free_space) << where;
      EXPECT_EQ(run(lzw_expand, stream, buffer_size, true, free_space), expanded) << where;
      const Outcome packed = run(lzw_pack, input, buffer_size, false, free_space);
      EXPECT_EQ(run(lzw_pack, input, buffer_size, true, free_space), packed) << where;
    }
  }
}

TEST_F(FastCodecTest, ExpansionWritesNothingPastTheOutputBuffer) {
  const Bytes input = words(300000, 5);
  const Bytes stream = run(lzw_pack, input, 32760, false).bytes;
  for (const uint16_t buffer_size : {uint16_t(20), uint16_t(1001), uint16_t(32760)}) {
    // The 64 bytes behind the output buffer belong to someone else.
    for (uint16_t i = 0; i < 64; ++i)
      far_write8(OUTPUT_SEGMENT, static_cast<uint16_t>(buffer_size + i),
                 static_cast<uint8_t>(0xA5 ^ i));
    EXPECT_EQ(run(lzw_expand, stream, buffer_size, true).bytes, input);
    for (uint16_t i = 0; i < 64; ++i)
      EXPECT_EQ(far_read8(OUTPUT_SEGMENT, static_cast<uint16_t>(buffer_size + i)), 0xA5 ^ i)
          << buffer_size;
  }
}

TEST_F(FastCodecTest, PutsThePlainLoopsBackWhenItGoes) {
  {
    const fastcodec::FastCodec fast_codec;
    EXPECT_NE(lzw_stream_loops.expand, nullptr);
    EXPECT_NE(lzw_stream_loops.pack, nullptr);
  }
  EXPECT_EQ(lzw_stream_loops.expand, nullptr);
  EXPECT_EQ(lzw_stream_loops.pack, nullptr);
}

}  // namespace
