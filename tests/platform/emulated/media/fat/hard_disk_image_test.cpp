// Hard-disk images as media of the emulated DOS: what DOS sees of an image
// that mtools filled, what it writes coming back whole at the write-back,
// a full image's short write, and what is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

#include "image_support.h"
#include "media/fat/disk_image_tools.h"
#include "media/fat/hard_disk_image.h"
#include "platform/pc.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t R = DOS_ATTR_READ_ONLY, H = DOS_ATTR_HIDDEN, S = DOS_ATTR_SYSTEM,
                  A = DOS_ATTR_ARCHIVE;
constexpr uint16_t kBuffer = 0x2000;  // the segment the tests write from

std::string tool(const std::vector<std::string>& argv) {
  const emu::mtools::Result result = emu::mtools::run(argv);
  EXPECT_EQ(result.status, 0) << argv.front() << ": " << result.err;
  return result.out;
}

// A FAT image of kb KB (FAT12 or FAT16 as given) with the files put in by
// mtools: their folders first, their dates, their attributes.
void make_disk(const fs::path& image, unsigned kb, const char* fat_bits,
               const std::vector<ImageFile>& files, const fs::path& scratch) {
  tool({"mkfs.fat", "-C", "-F", fat_bits, "-s", "1", image.string(), std::to_string(kb)});
  for (const ImageFile& file : files) {
    const fs::path host = scratch / fs::path(file.path).filename();
    write_file(host, file.bytes);
    set_file_time(host, file.when);
    const size_t slash = file.path.rfind('/');
    if (slash != std::string::npos) {
      emu::mtools::run({"mmd", "-i", image.string(), "::/" + file.path.substr(0, slash)});
    }
    tool({"mcopy", "-m", "-i", image.string(), host.string(), "::/" + file.path});
    if (!file.flags.empty()) {
      std::vector<std::string> argv = {"mattrib", "-i", image.string()};
      std::istringstream flags(file.flags);
      for (std::string flag; flags >> flag;) argv.push_back(flag);
      argv.push_back("::/" + file.path);
      tool(argv);
    }
  }
}

struct Machine {
  explicit Machine(std::shared_ptr<emu::HardDiskImage> medium) : image(std::move(medium)) {
    emu::MachineConfig config;
    config.media['C'] = {this->image};
    machine.emplace(config);
  }
  uint16_t write_file(const char* path, const Bytes& bytes, uint16_t* moved) {
    uint16_t handle = 0;
    if (uint16_t error = machine->files.create(path, 0, &handle)) return error;
    if (!bytes.empty()) std::memcpy(machine->memory.data() + kBuffer * 16, bytes.data(), bytes.size());
    const uint16_t error = machine->files.write(handle, kBuffer, 0, static_cast<uint16_t>(bytes.size()), moved);
    machine->files.close(handle);
    return error;
  }
  Bytes read_file(const char* path) {
    uint16_t handle = 0;
    EXPECT_EQ(machine->files.open(path, 0, &handle), 0) << path;
    uint16_t moved = 0;
    EXPECT_EQ(machine->files.read(handle, kBuffer, 0, 0xFFF0, &moved), 0);
    machine->files.close(handle);
    const uint8_t* at = machine->memory.data() + kBuffer * 16;
    return Bytes(at, at + moved);
  }
  std::shared_ptr<emu::HardDiskImage> image;
  std::optional<emu::Machine> machine;
};

const When JUNE_1989{1989, 6, 15, 14, 30, 46};
const When MAY_2047{2047, 5, 5, 17, 45, 10};

TEST(HardDiskImage, DosSeesTheImagesFilesAsMtoolsPutThem) {
  TempDir dir;
  for (const char* bits : {"12", "16"}) {
    SCOPED_TRACE(std::string("FAT") + bits);
    const fs::path image = dir / (std::string("hd") + bits + ".img");
    make_disk(image, std::string(bits) == "12" ? 2048 : 8192, bits,
              {{"README.TXT", Bytes(3000, 'r'), JUNE_1989, "+r"},
               {"SYS/HIDDEN.BIN", Bytes(10, 'h'), MAY_2047, "+h +s"},
               {"Long file name.text", Bytes(5, 'l'), JUNE_1989, ""}},
              dir.path());
    Machine pc(emu::HardDiskImage::load(image));
    emu::Medium& c = *pc.image;
    const emu::EntryInfo readme = c.look_up({}, "README.TXT");
    EXPECT_EQ(readme.kind, emu::EntryKind::file);
    EXPECT_EQ(readme.size, 3000u);
    EXPECT_EQ(readme.attributes, R | A);
    EXPECT_EQ(when_of(readme.modified), JUNE_1989);
    const emu::EntryInfo hidden = c.look_up({"SYS"}, "HIDDEN.BIN");
    EXPECT_EQ(hidden.attributes, H | S | A);
    EXPECT_EQ(when_of(hidden.modified), MAY_2047);
    EXPECT_EQ(c.look_up({}, "LONGFI~1.TEX").size, 5u);  // the short name only
    EXPECT_EQ(pc.read_file("C:\\README.TXT"), Bytes(3000, 'r'));
    EXPECT_FALSE(pc.image->changed());
  }
}

TEST(HardDiskImage, WhatDosWritesComesBackWholeAtTheWriteBack) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, 8192, "16", {{"OLD.TXT", Bytes(700, 'o'), JUNE_1989, "+r"}}, dir.path());
  const Bytes before = read_file(image);
  {
    Machine pc(emu::HardDiskImage::load(image));
    emu::DosFiles& dos = pc.machine->files;
    ASSERT_EQ(dos.make_dir("C:\\APP"), 0);
    ASSERT_EQ(dos.make_dir("C:\\APP\\DATA"), 0);
    uint16_t moved = 0;
    ASSERT_EQ(pc.write_file("C:\\APP\\DATA\\NEW.BIN", Bytes(5000, 'n'), &moved), 0);
    EXPECT_EQ(moved, 5000);
    ASSERT_EQ(pc.write_file("C:\\APP\\FLAGS.SYS", Bytes(3, 'f'), &moved), 0);
    ASSERT_EQ(dos.set_attributes("C:\\APP\\FLAGS.SYS", H | S | R), 0);
    ASSERT_EQ(dos.set_attributes("C:\\OLD.TXT", 0), 0);
    uint16_t handle = 0;
    ASSERT_EQ(dos.open("C:\\APP\\DATA\\NEW.BIN", 2, &handle), 0);
    ASSERT_EQ(dos.set_file_time(handle, 17 << 11 | 45 << 5 | 5, (2047 - 1980) << 9 | 5 << 5 | 5), 0);
    ASSERT_EQ(dos.close(handle), 0);
    EXPECT_EQ(read_file(image), before);  // nothing reaches the image before the write-back
    pc.image->commit();
  }
  tool({"fsck.fat", "-n", image.string()});
  const std::string attributes = tool({"mattrib", "-/", "-i", image.string(), "::/"});
  EXPECT_NE(attributes.find("     SHR     ::/APP/FLAGS.SYS\n"), std::string::npos) << attributes;
  EXPECT_NE(attributes.find("  A          ::/APP/DATA/NEW.BIN\n"), std::string::npos) << attributes;
  EXPECT_NE(attributes.find("             ::/OLD.TXT\n"), std::string::npos) << attributes;
  const std::string listing = tool({"mdir", "-i", image.string(), "::/APP/DATA"});
  EXPECT_NE(listing.find("NEW      BIN      5000 2047-05-05  17:45"), std::string::npos) << listing;
  tool({"mcopy", "-n", "-i", image.string(), "::/APP/DATA/NEW.BIN", (dir / "back").string()});
  EXPECT_EQ(read_file(dir / "back"), Bytes(5000, 'n'));
  // Read again, the image shows DOS the same.
  Machine again(emu::HardDiskImage::load(image));
  EXPECT_EQ(again.image->look_up({"APP"}, "FLAGS.SYS").attributes, H | S | R);
  EXPECT_EQ(when_of(again.image->look_up({"APP", "DATA"}, "NEW.BIN").modified),
            (When{2047, 5, 5, 17, 45, 10}));
}

// DOS rewrites a file by its short name; the long name the image gave it
// stays, as it would on a DOS machine, and so does its neighbour's.
TEST(HardDiskImage, AFileRewrittenByDosKeepsItsLongName) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, 2048, "12",
            {{"Long file name.text", Bytes(4, 'o'), JUNE_1989, ""},
             {"Long file other.text", Bytes(2, 'x'), JUNE_1989, ""},
             {"SUB/Another long one.txt", Bytes(3, 's'), JUNE_1989, ""}},
            dir.path());
  {
    Machine pc(emu::HardDiskImage::load(image));
    uint16_t moved = 0;
    ASSERT_EQ(pc.write_file("C:\\LONGFI~1.TEX", Bytes(6, 'n'), &moved), 0);
    ASSERT_EQ(pc.write_file("C:\\SUB\\ANOTHE~1.TXT", Bytes(7, 'm'), &moved), 0);
    ASSERT_EQ(pc.write_file("C:\\SUB\\NEW.TXT", Bytes(1, 'w'), &moved), 0);
    pc.image->commit();
  }
  tool({"fsck.fat", "-n", image.string()});
  const std::string root = tool({"mdir", "-i", image.string(), "::/"});
  EXPECT_NE(root.find("LONGFI~1 TEX         6 "), std::string::npos) << root;
  EXPECT_NE(root.find("  Long file name.text\n"), std::string::npos) << root;
  EXPECT_NE(root.find("LONGFI~2 TEX         2 "), std::string::npos) << root;
  EXPECT_NE(root.find("  Long file other.text\n"), std::string::npos) << root;
  const std::string sub = tool({"mdir", "-i", image.string(), "::/SUB"});
  EXPECT_NE(sub.find("ANOTHE~1 TXT         7 "), std::string::npos) << sub;
  EXPECT_NE(sub.find("  Another long one.txt\n"), std::string::npos) << sub;
  EXPECT_NE(sub.find("NEW      TXT         1 "), std::string::npos) << sub;
  Machine again(emu::HardDiskImage::load(image));
  EXPECT_EQ(again.read_file("C:\\LONGFI~1.TEX"), Bytes(6, 'n'));
}

TEST(HardDiskImage, AFullImageGivesTheShortWriteCountOfAFullDisk) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, 200, "12", {}, dir.path());
  Machine pc(emu::HardDiskImage::load(image));
  const uint64_t free = *pc.image->free_bytes();
  ASSERT_GT(free, 60000u);
  ASSERT_LT(free, 0xFFF0u * 4);
  // Whole clusters go until none is left: the last write moves what fits.
  uint64_t written = 0;
  uint16_t moved = 0xFFF0;
  uint16_t handle = 0;
  ASSERT_EQ(pc.machine->files.create("C:\\BIG.BIN", 0, &handle), 0);
  while (moved == 0xFFF0) {
    ASSERT_EQ(pc.machine->files.write(handle, kBuffer, 0, 0xFFF0, &moved), 0);
    written += moved;
  }
  pc.machine->files.close(handle);
  EXPECT_EQ(written, free);
  EXPECT_EQ(pc.image->free_bytes(), 0u);
  EXPECT_EQ(pc.machine->files.make_dir("C:\\MORE"), DOS_ERR_ACCESS_DENIED);
  ASSERT_EQ(pc.write_file("C:\\EMPTY.TXT", {}, &moved), 0);  // an entry needs no cluster
  pc.image->commit();
  tool({"fsck.fat", "-n", image.string()});
  const std::string listing = tool({"mdir", "-i", image.string(), "::/"});
  EXPECT_NE(listing.find(" " + std::to_string(free) + " "), std::string::npos) << listing;
  EXPECT_NE(listing.find(" 0 bytes free"), std::string::npos) << listing;
}

// A copy named by a process killed between naming it and the rename is
// removed when the image is next taken; one of a process that runs is not.
TEST(HardDiskImage, ACopyLeftByAKilledRunIsRemoved) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, 2048, "12", {}, dir.path());
  const fs::path dead = dir / ".hd.img.qz5-new-2147483647";  // above any process number
  const fs::path running = dir / (".hd.img.qz5-new-" + std::to_string(getpid()));
  write_file(dead, Bytes(10, 'd'));
  write_file(running, Bytes(10, 'r'));
  write_file(dir / ".hd.img.qz5-new-x", Bytes(1, 'o'));  // not such a copy's name
  emu::HardDiskImage::load(image);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(dir / ".hd.img.qz5-new-x"));
}

TEST(HardDiskImage, AnImageUnchangedOrChangedByAnotherProgramIsNotWritten) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, 2048, "12", {}, dir.path());
  // Dated long ago, so that the other program's write below always gives
  // it a new date, however coarse the host's clock for file times.
  set_file_time(image, JUNE_1989);
  struct stat before {};
  ::stat(image.c_str(), &before);
  {
    Machine pc(emu::HardDiskImage::load(image));
    pc.image->commit();  // nothing changed: the file is left alone
  }
  struct stat after {};
  ::stat(image.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  Machine pc(emu::HardDiskImage::load(image));
  uint16_t moved = 0;
  ASSERT_EQ(pc.write_file("C:\\MINE.TXT", Bytes(10, 'm'), &moved), 0);
  write_file(dir / "THEIRS.TXT", Bytes(4, 't'));  // another program writes into the image
  tool({"mcopy", "-i", image.string(), (dir / "THEIRS.TXT").string(), "::/"});
  const Bytes theirs = read_file(image);
  try {
    pc.image->commit();
    ADD_FAILURE() << "written over another program's changes";
  } catch (const emu::ImageWriteError& error) {
    EXPECT_EQ(std::string(error.what()),
              image.string() + ": another program changed it while the installer ran, so the "
                               "installation is not written into it; the image is left as it was");
  }
  EXPECT_EQ(read_file(image), theirs);
}


// A second taker of the image, in this process or in another one that
// holds a whole-file lock on it, is refused at its start, naming a holder
// it can see; once the first lets go the image is free again.
TEST(HardDiskImage, AnImageHeldByARunIsRefusedToASecond) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, 2048, "12", {}, dir.path());
  auto refusal = [&] {
    try {
      emu::HardDiskImage::load(image);
    } catch (const emu::DiskImageError& error) {
      return std::string(error.what());
    }
    return std::string("taken");
  };
  {
    const std::shared_ptr<emu::HardDiskImage> first = emu::HardDiskImage::load(image);
    EXPECT_EQ(refusal(), image.string() + ": in use: another program holds a lock for writing on "
                                          "it; end that program (or unmount the image there) first");
  }
  EXPECT_EQ(refusal(), "taken");

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {  // another program that locks what it uses
    const int fd = ::open(image.c_str(), O_RDONLY);
    flock(fd, LOCK_EX);
    (void)!::write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const std::string refused = refusal();
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_NE(refused.find(": in use: process " + std::to_string(holder) + " ("), std::string::npos)
      << refused;
  EXPECT_NE(refused.find(") holds a lock for writing on it"), std::string::npos) << refused;
  EXPECT_EQ(refusal(), "taken");
  ::close(ready[0]);
  ::close(ready[1]);
}

// What happens to the image during the run or the write-back (a program
// writes into it, a link or a read-only mode is given to it, the run is
// told to end just before the rename) leaves the image as the other side
// made it, with one line saying why.
TEST(HardDiskImage, WhatChangesUnderTheWriteBackIsNeitherLostNorWrittenOver) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  static volatile sig_atomic_t told = 0;
  struct sigaction quiet {}, old {};
  quiet.sa_handler = [](int) { told = 1; };
  sigaction(SIGTERM, &quiet, &old);
  struct Case {
    std::function<void()> during;  // what happens while the copy is written
    std::function<void()> before;  // what is done before the write-back
    std::string says;
  };
  const std::vector<Case> cases = {
      {[&] { tool({"sh", "-c", "printf X 1<>\"$0\"", image.string()}); }, {},
       "another program changed it while"},
      {[] { kill(getpid(), SIGTERM); }, {}, "the run was told to end during the write-back"},
      {{}, [&] { fs::create_hard_link(image, dir / "link.img"); }, "it was given 2 hard links"},
      {{}, [&] { fs::permissions(image, fs::perms::owner_read); }, "it was made read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    fs::remove(dir / "link.img");
    if (fs::exists(image)) fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(image);
    make_disk(image, 2048, "12", {}, dir.path());
    Machine pc(emu::HardDiskImage::load(image));
    uint16_t moved = 0;
    ASSERT_EQ(pc.write_file("C:\\MINE.TXT", Bytes(10, 'm'), &moved), 0);
    if (c.before) c.before();
    if (c.during) pc.image->during_write_back(c.during);
    std::string error;
    try {
      pc.image->commit();
    } catch (const emu::ImageWriteError& refused) {
      error = refused.what();
    }
    EXPECT_NE(error.find(image.string() + ": " + c.says), std::string::npos) << error;
    EXPECT_NE(error.find("; the image is left as it was"), std::string::npos) << error;
    const std::string listing = tool({"mdir", "-b", "-i", image.string(), "::/"});
    EXPECT_EQ(listing.find("MINE.TXT"), std::string::npos) << listing;
    if (c.says.rfind("another", 0) == 0) {
      EXPECT_EQ(read_file(image).front(), 'X');  // their byte is kept
    }
  }
  EXPECT_EQ(told, 1);
  sigaction(SIGTERM, &old, nullptr);
}

// Copies beside the image left by write-backs that were killed, named by
// their process, are removed at the next load once that process has
// ended; a running one's are kept.
TEST(HardDiskImage, WhatAKilledWriteBackLeftIsRemovedByTheNextRun) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, 2048, "12", {}, dir.path());
  const std::string self = std::to_string(getpid());
  const std::vector<std::pair<fs::path, bool>> left = {
      {dir / ".hd.img.qz5-new-2147483647-a1B2c3", false},
      {dir / (".hd.img.qz5-new-" + self + "-a1B2c3"), true},
      {dir / ".hd.img.qz5-new-x-a1B2c3", true},  // not such a copy's name
  };
  for (const auto& [path, kept] : left) write_file(path, Bytes(10, 'd'));
  emu::HardDiskImage::load(image);
  for (const auto& [path, kept] : left) EXPECT_EQ(fs::exists(path), kept) << path;
}

// Two processes that take one image at the same moment, round after round:
// each either puts its file in or is refused at its start as in use, and
// no file that a write-back said it put in is lost.
TEST(HardDiskImage, TwoRunsOnOneImageLoseNeither) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_disk(image, 2048, "12", {}, dir.path());
  constexpr int kRounds = 12;
  // One run: waits for the start, puts its file in, says how it ended.
  auto run = [&](int start_fd, int round, char who) {
    char go = 0;
    if (::read(start_fd, &go, 1) != 1) return 'x';
    try {
      const std::shared_ptr<emu::HardDiskImage> medium = emu::HardDiskImage::load(image);
      medium->ready();
      std::unique_ptr<emu::MediumFile> file;
      const std::string name = "R" + std::to_string(round) + who + ".TXT";
      if (medium->open({}, name, emu::OpenMode::create, &file) != 0) return 'x';
      uint32_t done = 0;
      file->write(0, reinterpret_cast<const uint8_t*>(name.data()), 7, &done);
      medium->commit();
      return 'w';  // written
    } catch (const emu::DiskImageError& refused) {
      return std::string(refused.what()).find(": in use: ") != std::string::npos ? 'r' : 'x';
    } catch (const emu::ImageWriteError&) {
      return 'x';
    }
  };
  std::string expected;
  for (int round = 0; round < kRounds; ++round) {
    int start[2], told[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(told), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      const char ended = run(start[0], round, 'B');
      (void)!::write(told[1], &ended, 1);
      _exit(0);
    }
    (void)!::write(start[1], "gg", 2);  // both go
    const char mine = run(start[0], round, 'A');
    char theirs = 0;
    ASSERT_EQ(::read(told[0], &theirs, 1), 1);
    waitpid(other, nullptr, 0);
    for (int fd : {start[0], start[1], told[0], told[1]}) ::close(fd);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + mine + theirs);
    EXPECT_NE(mine, 'x');
    EXPECT_NE(theirs, 'x');
    EXPECT_TRUE(mine == 'w' || theirs == 'w');  // the refused one met the other's lock
    for (auto [ended, who] : {std::pair{mine, 'A'}, {theirs, 'B'}}) {
      if (ended == 'w') expected += "R" + std::to_string(round) + who + ".TXT\n";
    }
  }
  std::string listing = tool({"mdir", "-b", "-i", image.string(), "::/"});
  std::istringstream lines(listing);
  std::vector<std::string> sorted_names;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) sorted_names.push_back(line.substr(line.rfind('/') + 1));
  }
  std::vector<std::string> wanted;
  std::istringstream wanted_lines(expected);
  for (std::string line; std::getline(wanted_lines, line);) wanted.push_back(line);
  std::sort(sorted_names.begin(), sorted_names.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(sorted_names, wanted);
  tool({"fsck.fat", "-n", image.string()});
}

}  // namespace
}  // namespace qz5test
