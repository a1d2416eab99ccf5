// A machine whose drive C is a fresh temporary directory, for the tests of
// the emulated DOS.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "machine.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

// Tests call DOS through the helpers here and compare with the host's files under temp.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(disk());
    start({{'C', {disk()}}});
  }

  // Starts the machine afresh with these drives.
  void start(std::map<char, std::vector<std::filesystem::path>> drives, unsigned kb = 640) {
    // The old machine is gone before the new one is built, so two never exist together.
    machine.reset();
    emu::MachineConfig config;
    config.drives = std::move(drives);
    config.conventional_kb = kb;
    machine = std::make_unique<emu::Machine>(config);
    machine->program.set_echo(false);
  }

  std::filesystem::path disk() const { return temp.path() / "c"; }
  std::filesystem::path outside() const { return temp.path() / "outside"; }

  uint16_t open(const char* name, uint8_t access = DOS_ACCESS_READ) {
    uint16_t handle = 0;
    // EXPECT is used because ASSERT cannot return from a function with a result; a failed open
    // returns the initial 0 unless the call changed it.
    EXPECT_EQ(dos_open(name, access, &handle), 0) << name;
    return handle;
  }
  uint16_t create(const char* name) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_create(name, 0, &handle), 0) << name;
    return handle;
  }
  // Writes text through DOS from far memory at 2000:0000.
  uint16_t write_text(uint16_t handle, const std::string& text) {
    // Offsets and the count are 16 bits wide, so text must be shorter than 64 KiB.
    for (size_t i = 0; i < text.size(); ++i) far_write8(0x2000, static_cast<uint16_t>(i), text[i]);
    uint16_t moved = 0;
    EXPECT_EQ(dos_write(handle, 0x2000, 0, static_cast<uint16_t>(text.size()), &moved), 0);
    return moved;
  }
  // Count is the most to read; at the end of the file the text is shorter or empty.
  std::string read_text(uint16_t handle, uint16_t count) {
    uint16_t moved = 0;
    EXPECT_EQ(dos_read(handle, 0x3000, 0, count, &moved), 0);
    std::string text;
    for (uint16_t i = 0; i < moved; ++i) text += static_cast<char>(far_read8(0x3000, i));
    return text;
  }

  // Reads through the host, not through DOS.
  static std::string host_text(const std::filesystem::path& path) {
    const auto bytes = qz5test::read_file(path);
    return {bytes.begin(), bytes.end()};
  }

  // Declared before the machine, so it is destroyed after it.
  qz5test::TempDir temp;
  std::unique_ptr<emu::Machine> machine;
};
