// Shared by the codec's fuzz targets: one emulated PC for the whole run,
// its drive C a medium in memory (no host file is touched, which keeps the
// targets fast), and a codec operation from one file on it to another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "codec/packed.h"
#include "dosfile/channel.h"
#include "machine.h"
#include "media/memory_medium.h"

namespace codecfuzz {

using Bytes = std::vector<uint8_t>;
using CodecOp = void (*)(FileChannel*, FileChannel*);

class Bench {
 public:
  Bench() : drive_(std::make_shared<emu::MemoryMedium>()) {
    emu::MachineConfig config;
    config.media = {{'C', {drive_}}};
    machine_ = std::make_unique<emu::Machine>(config);
  }

  // Runs op from the bytes to a new file and gives that file's bytes.
  Bytes run(CodecOp op, const uint8_t* data, size_t size) {
    drive_->put_file("IN.BIN", Bytes(data, data + size));
    FileChannel* in = nullptr;
    FileChannel* out = nullptr;
    if (channel_open('I', "C:\\IN.BIN", &in, 0x4000, 0, 4096) != 0) std::abort();
    if (channel_open('O', "C:\\OUT.BIN", &out, 0x5000, 0, 4096) != 0) std::abort();
    op(in, out);
    channel_close(out);
    channel_close(in);
    const Bytes* output = drive_->file_bytes("OUT.BIN");
    if (output == nullptr) std::abort();
    return *output;
  }
  Bytes run(CodecOp op, const Bytes& input) { return run(op, input.data(), input.size()); }

 private:
  std::shared_ptr<emu::MemoryMedium> drive_;
  std::unique_ptr<emu::Machine> machine_;
};

inline Bench& bench() {
  static Bench instance;
  return instance;
}

}  // namespace codecfuzz
