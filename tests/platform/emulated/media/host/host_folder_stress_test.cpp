// Another program changes the destination's tree while many files install:
// the folder a file goes into is swapped for a link to one outside, and
// back, over and over, and outside files are hard-linked in under names
// about to be created. Nothing may be written outside the drive's folder.
// Bounded by a count of files and a few seconds, whichever ends first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "machine.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string file_name(int i) {
  char name[24];
  std::snprintf(name, sizeof name, "F%04d.DAT", i);
  return name;
}

TEST(HostFolderStress, FilesInstallOnlyInsideWhileTheTreeChangesUnderThem) {
  constexpr int files = 1000;
  qz5test::TempDir temp;
  const fs::path drive = temp / "c", outside = temp / "outside";
  fs::create_directories(drive / "QZ5");
  fs::create_directories(outside);
  const std::string theirs = "the user's own";
  for (int i = 0; i < files; i += 7) qz5test::write_file(outside / ("V" + file_name(i)), theirs);

  emu::MachineConfig config;
  config.drives = {{'C', {drive}}};
  emu::Machine machine(config);

  // Into the drive's own folder, under whichever name it has just then:
  // opened before the swapper starts, so that it is never the link.
  const int own = ::open((drive / "QZ5").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(own, 0);
  std::atomic<bool> done{false};
  std::atomic<int> next{0};
  std::thread swapper([&] {
    std::error_code ignored;
    while (!done) {
      fs::rename(drive / "QZ5", drive / "KEPT", ignored);
      fs::create_directory_symlink(outside, drive / "QZ5", ignored);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      fs::remove(drive / "QZ5", ignored);  // the link; a folder holding files stays
      fs::rename(drive / "KEPT", drive / "QZ5", ignored);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  std::thread linker([&] {
    while (!done) {
      const int i = (next.load() / 7 + 1) * 7;  // just ahead of the installer
      const std::string victim = (outside / ("V" + file_name(i))).string();
      ::linkat(AT_FDCWD, victim.c_str(), own, file_name(i).c_str(), 0);
      std::this_thread::yield();
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int installed = 0;
  // Past the count only while nothing has installed yet: a loaded machine may
  // let the swapper win every race of the first thousand.
  for (int i = 0; (i < files || installed == 0) && std::chrono::steady_clock::now() < deadline;
       ++i) {
    next = i;
    const std::string name = "C:\\QZ5\\" + file_name(i);
    uint16_t handle = 0, moved = 0;
    if (dos_create(name.c_str(), 0, &handle) != 0) continue;
    for (int k = 0; k < 16; ++k) far_write8(0x2000, static_cast<uint16_t>(k), 'x');
    if (dos_write(handle, 0x2000, 0, 16, &moved) == 0 && moved == 16) ++installed;
    dos_close(handle);
  }
  done = true;
  swapper.join();
  linker.join();
  ::close(own);

  EXPECT_GT(installed, 0);
  for (const auto& entry : fs::directory_iterator(outside)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name[0], 'V') << name << " was written outside";
    const auto bytes = qz5test::read_file(entry.path());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), theirs) << name << " was changed";
  }
}

}  // namespace
