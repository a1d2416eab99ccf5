// Throughput of the codec's entry points and of the channels' byte moves,
// over files on an emulated PC.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "codec/lzw.h"
#include "codec/rle.h"
#include "fast_codec/fast_codec.h"
#include "machine.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using CodecOp = void (*)(FileChannel*, FileChannel*);

// Text-like input: words drawn from a small vocabulary.
Bytes text(size_t size) {
  static const char* const words[] = {"channel ", "table ", "stream ", "packed ", "the ",
                                      "code ",    "of ",    "and\n",   "slot ",   "byte "};
  std::mt19937 generator(1);
  Bytes bytes;
  while (bytes.size() < size) {
    for (const char* w = words[generator() % 10]; *w != 0; ++w) bytes.push_back(*w);
  }
  bytes.resize(size);
  return bytes;
}

class Disk {
 public:
  // threads: how many parse a packed stream's lanes (0: as a program does).
  explicit Disk(bool fast = true, unsigned threads = 0) {
    if (fast) fast_codec_.emplace(threads);
    emu::MachineConfig config;
    config.drives = {{'C', {temp_.path()}}};
    machine_ = std::make_unique<emu::Machine>(config);
  }
  void put(const char* name, const Bytes& bytes) { qz5test::write_file(temp_ / name, bytes); }
  Bytes get(const char* name) { return qz5test::read_file(temp_ / name); }
  // buffer: each channel's buffer, the installer's 32,760 bytes unless told.
  void run(CodecOp op, const char* in_name, const char* out_name, uint16_t buffer = 32760) {
    FileChannel* in = nullptr;
    FileChannel* out = nullptr;
    channel_open('I', in_name, &in, 0x2000, 0, buffer);
    channel_open('O', out_name, &out, 0x3000, 0, buffer);
    op(in, out);
    channel_close(out);
    channel_close(in);
  }

 private:
  std::optional<fastcodec::FastCodec> fast_codec_;
  qz5test::TempDir temp_;
  std::unique_ptr<emu::Machine> machine_;
};

constexpr size_t SIZE = 8 << 20;

void pack_case(benchmark::State& state, CodecOp op, bool fast = true) {
  Disk disk(fast);
  disk.put("IN.BIN", text(SIZE));
  for (auto _ : state) disk.run(op, "C:\\IN.BIN", "C:\\OUT.BIN");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SIZE));
}

void expand_case(benchmark::State& state, CodecOp pack, CodecOp expand, bool fast = true) {
  Disk disk(fast);
  disk.put("IN.BIN", text(SIZE));
  disk.run(pack, "C:\\IN.BIN", "C:\\PACKED.BIN");
  for (auto _ : state) disk.run(expand, "C:\\PACKED.BIN", "C:\\OUT.BIN");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SIZE));
}

void BM_LzwPack(benchmark::State& state) {
  pack_case(state, lzw_pack);
}
// Any file, named by QZ5_BENCH_FILE (one of bench/compare.sh's corpora, say):
// a pack in the running process, without a process's start and end, with
// qz5-pack's buffers of 32,768 bytes, its lanes parsed by the argument's
// number of threads.
void BM_LzwPackFile(benchmark::State& state) {
  const char* const name = std::getenv("QZ5_BENCH_FILE");
  if (name == nullptr) {
    state.SkipWithError("QZ5_BENCH_FILE names no file");
    return;
  }
  const Bytes bytes = qz5test::read_file(name);
  Disk disk(true, static_cast<unsigned>(state.range(0)));
  disk.put("IN.BIN", bytes);
  for (auto _ : state) disk.run(lzw_pack, "C:\\IN.BIN", "C:\\OUT.BIN", 32768);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
void BM_LzwExpand(benchmark::State& state) {
  expand_case(state, lzw_pack, lzw_expand);
}
// The codec's plain loops, as on DOS.
void BM_LzwPackPlain(benchmark::State& state) {
  pack_case(state, lzw_pack, false);
}
void BM_LzwExpandPlain(benchmark::State& state) {
  expand_case(state, lzw_pack, lzw_expand, false);
}
void BM_RlePack(benchmark::State& state) {
  pack_case(state, rle_pack);
}
void BM_RleExpand(benchmark::State& state) {
  expand_case(state, rle_pack, rle_expand);
}
void BM_LzwRleExpand(benchmark::State& state) {
  expand_case(state, lzw_rle_pack, lzw_rle_expand);
}

// The channels alone: every byte read, and every byte written.
void copy_bytes(FileChannel* in, FileChannel* out) {
  for (int16_t byte; (byte = channel_get(in)) >= 0;) channel_put(out, static_cast<uint8_t>(byte));
}
void BM_ChannelGetPut(benchmark::State& state) {
  pack_case(state, copy_bytes);
}

}  // namespace

BENCHMARK(BM_LzwPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwPackFile)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwPackPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwExpandPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RlePack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwRleExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelGetPut)->Unit(benchmark::kMillisecond);
