// The fast codec changes no byte: for every input, buffer size and drive,
// packing gives the plain loop's stream, and expanding a stream, good or
// damaged, gives the plain loop's bytes, report, stack and table.
#include "fast_codec/fast_codec.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codec/codec_fixture.h"
#include "fast_codec/expand_pipeline.h"
#include "fast_codec/lane_workers.h"

namespace {

Bytes alternating(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = i % 2 == 0 ? 'a' : 'b';
  return bytes;
}

struct Input {
  std::string name;
  Bytes bytes;
};

// A run long enough for strings of about 2,000 bytes, then that string
// followed by every other byte, twice over: each such string is a new copy
// of the long one in the expansion's cache, until the cache is full.
Bytes extensions_of_a_long_string() {
  Bytes bytes(2'000'000, 'z');
  for (int round = 0; round < 2; ++round) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte == 'z') continue;
      bytes.push_back(static_cast<uint8_t>(byte));
      bytes.insert(bytes.end(), 1999, 'z');
    }
  }
  return bytes;
}

// Once the table is full, a run that strings a few hundred bytes long
// follow across buffer-fulls, and words again after it.
Bytes run_between_words() {
  Bytes bytes(50'000, 'z');  // strings of 'z' up to about 300 bytes
  const Bytes before = words(100'000, 6), after = words(100'000, 8);
  bytes.insert(bytes.end(), before.begin(), before.end());
  bytes.insert(bytes.end(), 200'000, 'z');
  bytes.insert(bytes.end(), after.begin(), after.end());
  return bytes;
}

// Something like a program's file: records whose fields change little
// from one to the next, short stretches of noise, and runs of zeros.
Bytes binary_like(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes;
  for (uint32_t record = 0; bytes.size() < size; ++record) {
    const uint32_t kind = generator() % 16;
    if (kind == 0) {
      bytes.insert(bytes.end(), 500 + generator() % 4000, 0);
    } else if (kind == 1) {
      for (int k = 0; k < 300; ++k) bytes.push_back(static_cast<uint8_t>(generator()));
    } else {
      const uint32_t fields[] = {record, 0x400000 + record * 8,
                                 0x48 | static_cast<uint32_t>(generator() % 4) << 8, 0xE8};
      for (const uint32_t field : fields)
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(field >> (8 * k)));
    }
  }
  bytes.resize(size);
  return bytes;
}

std::vector<Input> inputs() {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  Bytes runs;
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), 1000 + i * 377, static_cast<uint8_t>(i * 7));
  return {{"empty", {}},
          {"one byte", {0x61}},
          {"all byte values", all},
          {"noise 5000", random_bytes(5000, 1)},
          {"noise 200000", random_bytes(200000, 2)},
          {"words 300000", words(300000, 3)},
          // Strings too long for the lanes to join, and for the string cache.
          {"2000000 times z", Bytes(2'000'000, 'z')},
          {"alternating 1000000", alternating(1'000'000)},
          {"extensions of a long string", extensions_of_a_long_string()},
          {"a run between words", run_between_words()},
          {"runs", runs}};
}

// Code streams of every kind: a loop in the table, free codes, free first
// codes, prefixes filled late, and tables that fill and go on fixed.
std::vector<Input> damaged_streams() {
  std::vector<Input> streams = {{"loop", {0x09, 0x00, 0x0D, 0x3A, 0x72, 0x3C, 0x00, 0xD0}}};
  for (uint32_t seed = 1; seed <= 30; ++seed)
    streams.push_back({"noise " + std::to_string(seed), random_bytes(500 + seed * 211, seed)});
  for (uint32_t seed = 61; seed <= 64; ++seed)
    streams.push_back({"long noise " + std::to_string(seed), random_bytes(40000, seed)});
  return streams;
}

// The stream still to be read, once the table is full, from which an
// expansion goes on several threads: a program's is larger, the tests'
// streams are this long.
constexpr uint32_t LONG_STREAM = 128 * 1024;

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

// The first processor of a set, alone.
cpu_set_t first_of(const cpu_set_t& allowed) {
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  return one;
}

class FastCodecTest : public CodecTest {
 protected:
  // Runs op from the bytes to C:\OUT.BIN, plain or fast, on a drive with
  // free_space bytes left when one is given.
  // threads: how many parse the lanes or expand (0: as a program does);
  // helpers, when given, gets how many helper threads the operation had
  // started.
  Outcome run_op(CodecOp op, const Bytes& input, uint16_t buffer_size, bool fast,
                 std::optional<uint64_t> free_space = std::nullopt, unsigned threads = 0,
                 size_t* helpers = nullptr) {
    std::optional<fastcodec::FastCodec> fast_codec;
    if (fast) fast_codec.emplace(threads, LONG_STREAM);
    const Outcome outcome = run_with(op, input, buffer_size, free_space);
    if (helpers != nullptr)
      *helpers =
          fast ? fast_codec->lane_workers().helpers() + fast_codec->expand_pipeline().helpers() : 0;
    return outcome;
  }

  // The same with the loops in place now, the plain ones or a fast codec's.
  Outcome run_with(CodecOp op, const Bytes& input, uint16_t buffer_size,
                   std::optional<uint64_t> free_space = std::nullopt) {
    std::filesystem::remove(temp / "OUT.BIN");  // its room would come free
    machine->faults.clear();
    if (free_space) machine->faults.limit_free_space('C', *free_space);
    FileChannel* in = open_input(input, buffer_size);
    FileChannel* out = open_output(buffer_size);
    op(in, out);
    Outcome outcome;
    outcome.raised = packed_last_error.raised;
    outcome.stack_count = lzw_expansion.stack_count;
    for (const LzwEntry& entry : lzw_table) outcome.prefixes.push_back(entry.prefix);
    outcome.bytes = close_all();
    return outcome;
  }
};

TEST_F(FastCodecTest, PacksAndExpandsAsThePlainLoops) {
  for (const Input& input : inputs()) {
    for (const uint16_t buffer_size : BUFFER_SIZES) {
      if (buffer_size < 1000 && input.bytes.size() > 500'000)
        continue;  // slow, and said by the others
      const std::string where = input.name + ", buffers of " + std::to_string(buffer_size);
      const Outcome packed = run_op(lzw_pack, input.bytes, buffer_size, false);
      EXPECT_EQ(run_op(lzw_pack, input.bytes, buffer_size, true), packed) << where;
      const Outcome expanded = run_op(lzw_expand, packed.bytes, buffer_size, false);
      EXPECT_EQ(expanded.bytes, input.bytes) << where;
      EXPECT_EQ(run_op(lzw_expand, packed.bytes, buffer_size, true), expanded) << where;
    }
  }
}

// Once the table is full each buffer-full's lanes are shared among the
// threads; many such rounds, with lanes that join and lanes that do not,
// give the plain loop's stream whatever their number.
TEST_F(FastCodecTest, PacksAsThePlainLoopWithAnyNumberOfLaneThreads) {
  Bytes run_then_words(3'000'000, 'z');
  const Bytes after = words(1'000'000, 11);
  run_then_words.insert(run_then_words.end(), after.begin(), after.end());
  const std::vector<Input> many_rounds = {{"words", words(2'000'000, 9)},
                                          {"binary-like", binary_like(2'000'000, 10)},
                                          {"a run between words", run_between_words()},
                                          {"a long run, then words", run_then_words}};
  for (const Input& input : many_rounds) {
    // The installer's buffers, and qz5-pack's: a buffer-full is a round of
    // whole lanes.
    for (const uint16_t buffer_size : {uint16_t(32760), uint16_t(32768)}) {
      const Outcome packed = run_op(lzw_pack, input.bytes, buffer_size, false);
      for (const unsigned threads : {1u, 2u, 4u}) {
        const std::string where = input.name + ", buffers of " + std::to_string(buffer_size) +
                                  ", " + std::to_string(threads) + " threads";
        size_t helpers = 0;
        EXPECT_EQ(run_op(lzw_pack, input.bytes, buffer_size, true, std::nullopt, threads, &helpers),
                  packed)
            << where;
        EXPECT_EQ(helpers, threads - 1) << where;
      }
    }
  }
}

// A helper thread starts only for a stream long enough to use it, and only
// when the process may run on more than one processor.
TEST_F(FastCodecTest, StartsAHelperOnlyWhereItCanHelp) {
  const Bytes large = words(1'000'000, 13);
  size_t helpers = 1;
  // Files of 20 KB: noise fills the table within 5 KB, words much later.
  for (const Bytes& small : {words(20'000, 12), random_bytes(20'000, 14)}) {
    run_op(lzw_pack, small, 32760, true, std::nullopt, 2, &helpers);
    EXPECT_EQ(helpers, 0u) << "a small file";
  }
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const cpu_set_t one = first_of(allowed);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const Outcome alone = run_op(lzw_pack, large, 32760, true, std::nullopt, 0, &helpers);
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(helpers, 0u) << "one processor";
  if (CPU_COUNT(&allowed) >= 2) {
    EXPECT_EQ(run_op(lzw_pack, large, 32760, true, std::nullopt, 0, &helpers), alone);
    EXPECT_EQ(helpers, 1u) << "several processors";
  }
}

// The signals a thread blocks, from the kernel's status of it.
uint64_t blocked_signals(const std::filesystem::path& task) {
  std::ifstream status(task / "status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

// A signal sent to the process is handled on the caller's thread, where a
// handler's flag or an interrupted wait is seen, never on a helper.
TEST_F(FastCodecTest, AHelperLeavesSignalsToTheCaller) {
  std::optional<fastcodec::FastCodec> fast_codec(std::in_place, 2u, LONG_STREAM);
  FileChannel* in = open_input(words(1'000'000, 13), 32768);
  FileChannel* out = open_output(32768);
  lzw_pack(in, out);
  ASSERT_EQ(fast_codec->lane_workers().helpers(), 1u);
  in = open_input(close_all(), 32768);  // and the packing's helper, an expansion's
  out = open_output(32768);
  lzw_expand(in, out);
  ASSERT_EQ(fast_codec->expand_pipeline().helpers(), 1u);
  const std::string caller = std::to_string(gettid());
  size_t others = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == caller) continue;
    ++others;
    const uint64_t blocked = blocked_signals(task.path());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD})
      EXPECT_NE(blocked >> (signal - 1) & 1, 0u) << "signal " << signal;
  }
  EXPECT_EQ(others, 2u);
  const uint64_t own = blocked_signals(std::filesystem::path("/proc/self/task") / caller);
  EXPECT_EQ(own >> (SIGINT - 1) & 1, 0u) << "the caller's mask as it was";
  fast_codec.reset();
  close_all();
}

// Streams long enough for the expansion on several threads, each run many
// blocks: strings of a byte or two, words, a program's file, and a long
// run of strings of hundreds of bytes that fills the ring many times over.
std::vector<Input> long_streams() {
  Bytes run_in_words(50'000, 'z');
  for (const Bytes& part : {words(1'000'000, 23), Bytes(2'000'000, 'z'), words(200'000, 24)})
    run_in_words.insert(run_in_words.end(), part.begin(), part.end());
  return {{"noise", random_bytes(150'000, 21)},
          {"words", words(1'000'000, 22)},
          {"binary-like", binary_like(1'000'000, 25)},
          {"a long run in words", run_in_words}};
}

// The helpers an expansion of a long stream starts for threads.
size_t expected_helpers(unsigned threads) {
  return threads < 2                               ? 0
         : threads - 1 < fastcodec::EXPAND_HELPERS ? threads - 1
                                                   : fastcodec::EXPAND_HELPERS;
}

// Every byte, the end and the state as the plain loop's, whatever the
// number of threads, with every buffer size, and the stream cut so that
// none, one or two bytes of a pair are left at its end.
TEST_F(FastCodecTest, ExpandsLongStreamsOnSeveralThreadsAsThePlainLoop) {
  for (const Input& input : long_streams()) {
    const Bytes packed = run_op(lzw_pack, input.bytes, 32768, false).bytes;
    for (const size_t cut : {0, 1, 2}) {
      const Bytes stream(packed.begin(), packed.end() - static_cast<ptrdiff_t>(cut));
      for (const uint16_t buffer_size : BUFFER_SIZES) {
        if (buffer_size < 1000 && cut != 0 && input.bytes.size() > 500'000)
          continue;  // slow, and said by the others
        const Outcome plain = run_op(lzw_expand, stream, buffer_size, false);
        for (const unsigned threads : {1u, 2u, 3u, 4u}) {
          const std::string where = input.name + ", " + std::to_string(cut) +
                                    " bytes cut, buffers of " + std::to_string(buffer_size) + ", " +
                                    std::to_string(threads) + " threads";
          size_t helpers = 0;
          EXPECT_EQ(run_op(lzw_expand, stream, buffer_size, true, std::nullopt, threads, &helpers),
                    plain)
              << where;
          EXPECT_EQ(helpers, expected_helpers(threads)) << where;
        }
      }
    }
  }
}

// Helpers that share the caller's one processor are late for many of their
// blocks, which the caller then decodes itself: the same bytes and state,
// a failed write included.
TEST_F(FastCodecTest, ExpandsAsThePlainLoopWhenHelpersAreLate) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const cpu_set_t one = first_of(allowed);
  const std::vector<Input> streams = long_streams();
  for (const Input* input : {&streams[0], &streams[1]}) {
    const Bytes stream = run_op(lzw_pack, input->bytes, 32768, false).bytes;
    for (const std::optional<uint64_t> free_space : {std::optional<uint64_t>(), {100'003}}) {
      const Outcome plain = run_op(lzw_expand, stream, 1001, false, free_space);
      ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
      const Outcome fast = run_op(lzw_expand, stream, 1001, true, free_space, 4);
      ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
      EXPECT_EQ(fast, plain) << input->name << (free_space ? ", a failed write" : "");
    }
  }
}

// A small stream, a table with strings the cache does not hold, or one of
// long strings, goes on the caller alone, with the plain loop's bytes.
TEST_F(FastCodecTest, ExpandsOnOneThreadWhereHelpersCannotHelp) {
  Bytes not_cached = extensions_of_a_long_string();
  const Bytes noise = random_bytes(400'000, 26);
  not_cached.insert(not_cached.end(), noise.begin(), noise.end());
  // A table of runs, strings of 1,900 bytes on average: the copies, not
  // the decoding, take the time.
  Bytes long_strings(7'500'000, 'z');
  long_strings.insert(long_strings.end(), noise.begin(), noise.end());
  for (const Bytes& input :
       {random_bytes(20'000, 27), words(100'000, 28), not_cached, long_strings}) {
    const Bytes stream = run_op(lzw_pack, input, 32768, false).bytes;
    size_t helpers = 1;
    EXPECT_EQ(run_op(lzw_expand, stream, 32768, true, std::nullopt, 2, &helpers).bytes, input);
    EXPECT_EQ(helpers, 0u) << input.size() << " bytes";
  }
  // A program's codec keeps a 1.44 MB file's expansion on one thread.
  const Bytes floppy = words(1'474'560, 30);
  std::optional<fastcodec::FastCodec> fast_codec(std::in_place, 2u);
  EXPECT_EQ(run_with(lzw_expand, run_op(lzw_pack, floppy, 32768, false).bytes, 32768).bytes,
            floppy);
  EXPECT_EQ(fast_codec->expand_pipeline().helpers(), 0u);
}

// A read that fails ends the stream where it fails, as the end of the
// data does; the helpers' blocks end there too.
TEST_F(FastCodecTest, ExpandsUpToAFailedReadAsThePlainLoop) {
  const Bytes stream = run_op(lzw_pack, words(1'000'000, 29), 32768, false).bytes;
  for (const uint32_t offset : {uint32_t(40'000), uint32_t(100'001), uint32_t(stream.size() - 1)}) {
    for (const uint16_t buffer_size : {uint16_t(1001), uint16_t(32768)}) {
      const auto expand = [&](bool fast, unsigned threads) {
        std::optional<fastcodec::FastCodec> fast_codec;
        if (fast) fast_codec.emplace(threads, LONG_STREAM);
        std::filesystem::remove(temp / "OUT.BIN");
        machine->faults.clear();
        FileChannel* in = open_input(stream, buffer_size);
        machine->faults.fail_read_at(temp / "IN.BIN", offset);
        FileChannel* out = open_output(buffer_size);
        lzw_expand(in, out);
        return close_all();
      };
      const Bytes plain = expand(false, 1);
      EXPECT_LT(plain.size(), 1'000'000u);  // the stream ended early
      for (const unsigned threads : {1u, 2u, 4u})
        EXPECT_EQ(expand(true, threads), plain) << offset << ", buffers of " << buffer_size;
    }
  }
}

TEST_F(FastCodecTest, ExpandsDamagedStreamsAsThePlainLoop) {
  int raised = 0;
  for (const Input& stream : damaged_streams()) {
    for (const uint16_t buffer_size : BUFFER_SIZES) {
      const Outcome plain = run_op(lzw_expand, stream.bytes, buffer_size, false);
      raised += plain.raised;
      EXPECT_EQ(run_op(lzw_expand, stream.bytes, buffer_size, true), plain)
          << stream.name << ", buffers of " << buffer_size;
    }
  }
  EXPECT_GT(raised, 0);  // some of them loop and end with the report
}

// Long damaged streams too: noise taken for codes fills the table, fully
// cached or not, and may loop.
TEST_F(FastCodecTest, ExpandsLongDamagedStreamsOnSeveralThreadsAsThePlainLoop) {
  for (uint32_t seed = 71; seed <= 74; ++seed) {
    const Bytes stream = random_bytes(400'000 + seed, seed);
    const Outcome plain = run_op(lzw_expand, stream, 32768, false);
    for (const unsigned threads : {2u, 4u})
      EXPECT_EQ(run_op(lzw_expand, stream, 32768, true, std::nullopt, threads), plain) << seed;
  }
}

TEST_F(FastCodecTest, StopsAtTheFirstFailedWriteAsThePlainLoops) {
  // A drive that fills at byte 0, inside the first buffer-full and behind
  // several: the same bytes reach the file, and the same state is left.
  const Bytes input = words(300000, 7);
  const Bytes stream = run_op(lzw_pack, input, 32760, false).bytes;
  for (const uint64_t free_space : {uint64_t(0), uint64_t(500), uint64_t(70000)}) {
    for (const uint16_t buffer_size :
         {uint16_t(13), uint16_t(1001), uint16_t(32760), uint16_t(32768)}) {
      const std::string where =
          std::to_string(free_space) + " bytes free, buffers of " + std::to_string(buffer_size);
      const Outcome expanded = run_op(lzw_expand, stream, buffer_size, false, free_space);
      EXPECT_EQ(expanded.bytes.size(), free_space) << where;
      EXPECT_EQ(run_op(lzw_expand, stream, buffer_size, true, free_space), expanded) << where;
      const Outcome packed = run_op(lzw_pack, input, buffer_size, false, free_space);
      EXPECT_EQ(run_op(lzw_pack, input, buffer_size, true, free_space), packed) << where;
    }
  }
}

// A write that fails while the helpers decode ahead stops the expansion
// at the plain loop's byte, in a short string or a long one, with its
// stack and table, and leaves the helpers ready for the next stream.
TEST_F(FastCodecTest, StopsAtTheFirstFailedWriteOnSeveralThreads) {
  const std::vector<Input> streams = long_streams();
  for (const Input* input : {&streams[1], &streams[3]}) {
    const Bytes stream = run_op(lzw_pack, input->bytes, 32768, false).bytes;
    for (const uint64_t free_space : {uint64_t(300'000), uint64_t(700'007), uint64_t(2'100'003)}) {
      if (free_space >= input->bytes.size()) continue;
      for (const uint16_t buffer_size : {uint16_t(13), uint16_t(1001), uint16_t(32768)}) {
        if (buffer_size < 1000 && free_space > 500'000) continue;  // slow, and said by the others
        const std::string where = input->name + ", " + std::to_string(free_space) +
                                  " bytes free, buffers of " + std::to_string(buffer_size);
        const Outcome plain = run_op(lzw_expand, stream, buffer_size, false, free_space);
        ASSERT_EQ(plain.bytes.size(), free_space) << where;
        for (const unsigned threads : {2u, 4u}) {
          std::optional<fastcodec::FastCodec> fast_codec(std::in_place, threads, LONG_STREAM);
          for (int again = 0; again < 2; ++again) {  // the same codec, twice
            EXPECT_EQ(run_with(lzw_expand, stream, buffer_size, free_space), plain)
                << where << ", " << threads << " threads, run " << again;
            EXPECT_EQ(fast_codec->expand_pipeline().helpers(), expected_helpers(threads));
          }
        }
      }
    }
  }
}

TEST_F(FastCodecTest, ExpansionWritesNothingPastTheOutputBuffer) {
  const Bytes input = words(300000, 5);
  const Bytes stream = run_op(lzw_pack, input, 32760, false).bytes;
  for (const uint16_t buffer_size : {uint16_t(20), uint16_t(1001), uint16_t(32760)}) {
    // The 64 bytes behind the output buffer belong to someone else.
    for (uint16_t i = 0; i < 64; ++i)
      far_write8(OUTPUT_SEGMENT, static_cast<uint16_t>(buffer_size + i),
                 static_cast<uint8_t>(0xA5 ^ i));
    EXPECT_EQ(run_op(lzw_expand, stream, buffer_size, true).bytes, input);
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
