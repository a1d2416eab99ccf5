// A machine whose drive C is a temporary directory, and helpers that run a
// codec operation from one file on it to another; the fast codec's tests
// share it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/lzw.h"
#include "codec/packed.h"
#include "codec/rle.h"
#include "machine.h"
#include "support/temp_dir.h"

using Bytes = std::vector<uint8_t>;
using CodecOp = void (*)(FileChannel*, FileChannel*);

class CodecTest : public ::testing::Test {
 protected:
  static constexpr uint16_t INPUT_SEGMENT = 0x4000;
  static constexpr uint16_t OUTPUT_SEGMENT = 0x5000;

  void SetUp() override {
    emu::MachineConfig config;
    config.drives = {{'C', {temp.path()}}};
    machine = std::make_unique<emu::Machine>(config);
  }
  void TearDown() override {
    for (FileChannel*& channel : open_channels) {
      if (channel != nullptr) channel_close(channel);
    }
  }

  // Writes bytes to C:\IN.BIN and opens it for reading.
  FileChannel* open_input(const Bytes& bytes, uint16_t buffer_size = 32760) {
    qz5test::write_file(temp / "IN.BIN", bytes);
    FileChannel* channel = nullptr;
    EXPECT_EQ(channel_open('I', "C:\\IN.BIN", &channel, INPUT_SEGMENT, 0, buffer_size), 0);
    open_channels.push_back(channel);
    return channel;
  }
  FileChannel* open_output(uint16_t buffer_size = 32760) {
    FileChannel* channel = nullptr;
    EXPECT_EQ(channel_open('O', "C:\\OUT.BIN", &channel, OUTPUT_SEGMENT, 0, buffer_size), 0);
    open_channels.push_back(channel);
    return channel;
  }
  void close_channels() {
    TearDown();
    open_channels.clear();
  }
  // Closes the channels and gives what reached C:\OUT.BIN.
  Bytes close_all() {
    close_channels();
    return qz5test::read_file(temp / "OUT.BIN");
  }

  Bytes run(CodecOp op, const Bytes& input, uint16_t buffer_size = 32760) {
    FileChannel* in = open_input(input, buffer_size);
    FileChannel* out = open_output(buffer_size);
    op(in, out);
    return close_all();
  }

  qz5test::TempDir temp;
  std::unique_ptr<emu::Machine> machine;
  std::vector<FileChannel*> open_channels;
};

inline Bytes text_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Deterministic noise, and text-like data that LZW finds strings in.
inline Bytes random_bytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
  return bytes;
}

inline Bytes words(size_t size, uint32_t seed) {
  static const char* const vocabulary[] = {"the ",    "packed ", "file ",  "is ",    "a ",
                                           "header ", "and ",    "codes ", "of ",    "twelve ",
                                           "bits\n",  "table ",  "slot ",  "chain ", "probe "};
  std::mt19937 generator(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    const char* word = vocabulary[generator() % std::size(vocabulary)];
    while (*word != 0 && bytes.size() < size) bytes.push_back(static_cast<uint8_t>(*word++));
  }
  return bytes;
}
