// A machine whose drive C is a fresh temporary directory, for the tests of
// the DOS file services. Buffers live at 2000:0000 in the emulated memory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "machine.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

class DosFileTest : public ::testing::Test {
 protected:
  static constexpr uint16_t buffer_segment = 0x2000;

  void SetUp() override {
    std::filesystem::create_directories(disk());
    start();
  }

  void start(unsigned kb = 640) {
    machine.reset();
    emu::MachineConfig config;
    config.drives = {{'C', {disk()}}};
    config.conventional_kb = kb;
    machine = std::make_unique<emu::Machine>(config);
    machine->program.set_echo(false);
  }

  std::filesystem::path disk() const { return temp.path() / "c"; }
  std::filesystem::path host(const std::string& name) const { return disk() / name; }

  std::string host_text(const std::string& name) const {
    const auto bytes = qz5test::read_file(host(name));
    return {bytes.begin(), bytes.end()};
  }
  void plant(const std::string& name, const std::string& text) const {
    qz5test::write_file(host(name), text);
  }

  // A text of n bytes that shows where each byte came from.
  static std::string pattern_text(size_t n) {
    std::string text(n, '\0');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return text;
  }

  qz5test::TempDir temp;
  std::unique_ptr<emu::Machine> machine;
};
