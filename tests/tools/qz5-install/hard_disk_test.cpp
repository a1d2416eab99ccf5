// qz5-install with drive C: on a hard-disk image: the demo installs into a
// blank FAT16 image, alone or as a partition, as into a folder; every fault
// leaves the image as it was, with one line and a failing status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>

#include "image_support.h"
#include "media/fat/disk_image_tools.h"
#include "waiting_installer.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

const fs::path kDemo = QZ5_DEMO_DIR;

std::vector<std::string> demo_diskettes() {
  return {"--diskette",
          "A=" + (kDemo / "disk1.img").string() + "," + (kDemo / "disk2.img").string()};
}

emu::mtools::Result tool(const std::vector<std::string>& argv) {
  emu::mtools::Result result = emu::mtools::run(argv);
  EXPECT_EQ(result.status, 0) << argv.front() << ": " << result.err;
  return result;
}

// A blank FAT16 file system of kb KB, made the usual way.
void make_blank(const fs::path& image, unsigned kb) {
  tool({"mkfs.fat", "-C", "-F", "16", "-s", "2", image.string(), std::to_string(kb)});
}

constexpr uint64_t kPartitionStart = 2048 * 512;

// A disk whose partition table holds one FAT16 partition of kb KB at 1 MiB.
void make_partitioned(const fs::path& image, unsigned kb) {
  const fs::path volume = image.string() + ".volume";
  make_blank(volume, kb);
  Bytes disk(kPartitionStart, 0);
  const Bytes part = read_file(volume);
  fs::remove(volume);
  disk.insert(disk.end(), part.begin(), part.end());
  uint8_t* entry = disk.data() + 446;
  const uint32_t start = kPartitionStart / 512, sectors = kb * 2;
  entry[0] = 0x80;
  entry[4] = 0x06;
  for (int i = 0; i < 4; ++i) {
    entry[8 + i] = static_cast<uint8_t>(start >> (8 * i));
    entry[12 + i] = static_cast<uint8_t>(sectors >> (8 * i));
  }
  disk[510] = 0x55;
  disk[511] = 0xAA;
  write_file(image, disk);
}

std::string mtools_image(const fs::path& image, bool partitioned) {
  return image.string() + (partitioned ? "@@" + std::to_string(kPartitionStart) : "");
}

// A file as the test compares it: bytes, local date and time, DOS attributes.
struct Installed {
  Bytes bytes;
  When when;
  std::string attributes;
  bool operator==(const Installed&) const = default;
};
using Tree = std::map<std::string, Installed>;

void PrintTo(const Installed& file, std::ostream* out) {
  *out << file.bytes.size() << " bytes, " << file.when.year << "-" << file.when.month << "-"
       << file.when.day << " " << file.when.hour << ":" << file.when.minute << ":"
       << file.when.second << ", " << file.attributes;
}

// The dates of a directory as mdir lists them, to the minute: mcopy -m
// gives a file the right seconds, but one day too many after 2100.
std::map<std::string, When> listed_dates(const std::string& image, const std::string& dir) {
  std::map<std::string, When> dates;
  std::istringstream lines(tool({"mdir", "-a", "-i", image, dir}).out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 4 || w[w.size() - 2].size() != 10 || w[w.size() - 2][4] != '-') continue;
    const std::string& date = w[w.size() - 2];
    const std::string& time = w[w.size() - 1];
    const std::string name = w.size() == 5 ? w[0] + "." + w[1] : w[0];
    When when{};
    when.year = std::stoi(date.substr(0, 4));
    when.month = std::stoi(date.substr(5, 2));
    when.day = std::stoi(date.substr(8, 2));
    when.hour = std::stoi(time.substr(0, time.find(':')));
    when.minute = std::stoi(time.substr(time.find(':') + 1));
    dates[name] = when;
  }
  return dates;
}

// The files of the image's QZ5 folder, read back with mtools.
Tree read_back(const std::string& image, const fs::path& scratch) {
  fs::create_directories(scratch);
  tool({"mcopy", "-n", "-m", "-s", "-i", image, "::/QZ5", scratch.string()});
  const std::string listing = tool({"mattrib", "-i", image, "::/QZ5/*"}).out;
  const std::map<std::string, When> dates = listed_dates(image, "::/QZ5");
  Tree tree;
  for (const auto& entry : fs::directory_iterator(scratch / "QZ5")) {
    const std::string name = entry.path().filename().string();
    std::string flags;
    const size_t at = listing.find("::/QZ5/" + name + "\n");
    if (at != std::string::npos) {
      const size_t start = listing.rfind('\n', at) == std::string::npos ? 0 : listing.rfind('\n', at) + 1;
      for (char c : listing.substr(start, at - start)) {
        if (c != ' ') flags += c;
      }
    }
    EXPECT_EQ(dates.count(name), 1u) << name;
    When when = dates.count(name) != 0 ? dates.at(name) : When{};
    when.second = file_time(entry.path()).second;
    tree[name] = {read_file(entry.path()), when, flags};
  }
  return tree;
}

// The same from a folder drive: attributes as the folder keeps them.
Tree read_folder(const fs::path& folder) {
  Tree tree;
  for (const auto& entry : fs::directory_iterator(folder)) {
    char value[8] = {};
    const ssize_t n = getxattr(entry.path().c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    const unsigned bits = n > 0 ? static_cast<unsigned>(std::stoul(value, nullptr, 16)) : 0x20;
    std::string flags;
    if (bits & 0x20) flags += 'A';
    if (bits & 0x04) flags += 'S';
    if (bits & 0x02) flags += 'H';
    if (bits & 0x01) flags += 'R';
    tree[entry.path().filename().string()] = {read_file(entry.path()), file_time(entry.path()), flags};
  }
  return tree;
}

// Whatever lies in the folder beside the image: the image alone.
std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HardDisk, TheDemoInstallsIntoAnImageAsIntoAFolder) {
  TempDir dir;
  fs::create_directory(dir / "c");
  const ToolRun folder_run = run_install([&] {
    auto args = demo_diskettes();
    args.insert(args.end(), {"--drive", "C=" + (dir / "c").string(), "--keys", "<Enter><Enter>xx"});
    return args;
  }());
  ASSERT_EQ(folder_run.status, 0) << folder_run.err;
  const Tree expected = read_folder(dir / "c" / "QZ5");
  ASSERT_EQ(expected.size(), 7u);

  for (const bool partitioned : {false, true}) {
    SCOPED_TRACE(partitioned ? "partitioned disk" : "file system alone");
    const fs::path place = dir / (partitioned ? "disk" : "alone");
    fs::create_directory(place);
    const fs::path image = place / "hd.img";
    if (partitioned) {
      make_partitioned(image, 16384);
    } else {
      make_blank(image, 16384);
    }
    auto args = demo_diskettes();
    args.insert(args.end(), {"--drive", "C=" + image.string(), "--keys", "<Enter><Enter>xx"});
    const ToolRun run = run_install(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The setup program ran from the image, told by QZ5_DRIVE_C where it is.
    EXPECT_NE(run.out.find("QZ5 setup, started with: /noe\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("C:\\QZ5 (on this host: " + image.string() + "/QZ5)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(read_back(mtools_image(image, partitioned), dir / "back" / place.filename()), expected);
    EXPECT_EQ(folder_names(place), std::vector<std::string>{"hd.img"});
    if (!partitioned) tool({"fsck.fat", "-n", image.string()});
  }
}

// Runs qz5-install with its stderr in a file, after the child's setup.
ToolRun run_install_limited(const std::vector<std::string>& args, rlim_t file_size_limit) {
  TempDir logs;
  const pid_t child = fork();
  if (child == 0) {
    const int err = ::open((logs / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = ::open((logs / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    dup2(out, 1);
    const rlimit limit{file_size_limit, file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);  // qz5-install turns it off itself: the write fails with EFBIG
    exec_installer(args);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const Bytes err = read_file(logs / "err"), out = read_file(logs / "out");
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
          std::string(err.begin(), err.end())};
}

std::string own_name() {
  const Bytes comm = read_file("/proc/self/comm");
  return std::string(comm.begin(), comm.end() - 1);
}

size_t lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A FAT16 image holding one file of several clusters, and where its first
// FAT entry lies.
void make_with_file(const fs::path& image, const fs::path& scratch) {
  make_blank(image, 8192);
  write_file(scratch, Bytes(20000, 'x'));
  tool({"mcopy", "-i", image.string(), scratch.string(), "::/DATA.BIN"});
}

TEST(HardDisk, ImagesThatCannotBeUsedAreNamedAndLeftAsTheyWere) {
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string message;  // what the one line says after the image's name
  };
  std::vector<Case> cases = {
      {"not FAT", [](const fs::path& p) { write_file(p, Bytes(1 << 20, 0x5A)); },
       "not a FAT image: its first sector is neither a FAT boot sector nor a partition table"},
      {"truncated",
       [&](const fs::path& p) {
         make_blank(p, 8192);
         const Bytes whole = read_file(p);
         write_file(p, Bytes(whole.begin(), whole.begin() + 4000000));
       },
       "truncated: 4000000 bytes of the 8388608 its boot sector gives"},
      {"chain into a free cluster",
       [&](const fs::path& p) {
         make_with_file(p, dir / "data.bin");
         Bytes bytes = read_file(p);
         const size_t fat = (bytes[14] | bytes[15] << 8) * 512;
         const size_t fat_bytes = (bytes[22] | bytes[23] << 8) * 512;
         for (size_t copy : {fat, fat + fat_bytes}) {  // the file's first cluster now leads nowhere
           bytes[copy + 2 * 2] = 0;
           bytes[copy + 2 * 2 + 1] = 0;
         }
         write_file(p, bytes);
       },
       "damaged: \\DATA.BIN: its cluster chain runs into free cluster 2"},
      {"FATs that differ",
       [&](const fs::path& p) {
         make_with_file(p, dir / "data.bin");
         Bytes bytes = read_file(p);
         const size_t fat = (bytes[14] | bytes[15] << 8) * 512;
         bytes[fat + 2 * 100] = 0xF7;  // a cluster marked bad in the first FAT only
         bytes[fat + 2 * 100 + 1] = 0xFF;
         write_file(p, bytes);
       },
       "damaged: its FAT copies differ (copy 2 at byte 200 of the FAT)"},
  };
  cases.push_back(Case{"read-only",
                   [&](const fs::path& p) {
                     make_blank(p, 8192);
                     fs::permissions(p, fs::perms::owner_read | fs::perms::group_read);
                   },
                   "is read-only, and an installation into it could not be kept"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path place = dir / c.what;
    fs::create_directory(place);
    const fs::path image = place / "hd.img";
    c.make(image);
    const Bytes before = read_file(image);
    auto args = demo_diskettes();
    args.insert(args.end(), {"--drive", "C=" + image.string(), "--keys", "<Enter><Enter>xx"});
    const ToolRun run = run_install(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(lines(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("qz5-install: " + image.string() + ": " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(read_file(image), before);
    EXPECT_EQ(folder_names(place), std::vector<std::string>{"hd.img"});
  }
}

TEST(HardDisk, OneImageIsOneDriveOnly) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_blank(image, 8192);
  fs::create_symlink(image, dir / "other.img");
  auto args = demo_diskettes();
  args.insert(args.end(), {"--drive", "C=" + image.string(), "--drive",
                           "D=" + (dir / "other.img").string(), "--keys", "<Enter><Enter>xx"});
  const ToolRun run = run_install(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "qz5-install: " + (dir / "other.img").string() +
                         ": is drive C: already; one image can be one drive only\n");
}

TEST(HardDisk, AFullHostDiskWhileWritingBackLeavesTheImageAsItWas) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_blank(image, 16384);
  const Bytes before = read_file(image);
  auto args = demo_diskettes();
  args.insert(args.end(), {"--drive", "C=" + image.string(), "--keys", "<Enter><Enter>xx"});
  const ToolRun run = run_install_limited(args, 8 << 20);  // half the image
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qz5-install: " + image.string() +
                         ": cannot write the new copy beside it: the host allows no file this "
                         "large (File too large); the image is left as it was\n");
  EXPECT_EQ(run.out, "");  // no setup program on a failed write
  EXPECT_EQ(read_file(image), before);
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"hd.img"});
}

TEST(HardDisk, AnImageInUseByAnotherProgramIsRefused) {
  TempDir dir;
  const fs::path image = dir / "hd.img";
  make_blank(image, 8192);
  const Bytes before = read_file(image);
  auto args = demo_diskettes();
  args.insert(args.end(), {"--drive", "C=" + image.string(), "--keys", "<Enter><Enter>xx"});
  {  // open for writing, as a program that changes it would have it
    const int fd = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const ToolRun run = run_install(args);
    ::close(fd);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qz5-install: " + image.string() + ": in use: process " +
                           std::to_string(getpid()) + " (" +
                           own_name() + ") has it open for writing; end that program (or "
                           "unmount the image there) first\n");
  }
  {  // locked, as PC emulators lock the images they have mounted
    const int fd = ::open(image.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 100;
    lock.l_len = 1;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    const ToolRun run = run_install(args);
    ::close(fd);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qz5-install: " + image.string() +
                           ": in use: another program holds a lock on it; end that program (or "
                           "unmount the image there) first\n");
  }
  EXPECT_EQ(read_file(image), before);
}

// qz5-install on a terminal of its own, killed at the prompt for diskette
// #2, when diskette #1's files are in: the image is as it was and nothing
// is left beside it.
TEST(HardDisk, AKillInTheMiddleOfTheRunLeavesTheImageAsItWas) {
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const fs::path image = dir / "hd.img";
    make_blank(image, 8192);
    const Bytes before = read_file(image);
    std::vector<std::string> args = demo_diskettes();
    args.insert(args.end(), {"--drive", "C=" + image.string()});
    WaitingInstaller installer(args);
    ASSERT_GT(installer.pid(), 0);
    ASSERT_TRUE(installer.shows("Source"));
    installer.type("\r\r");  // both fields as they are
    ASSERT_TRUE(installer.shows("Diskette #1"));
    installer.type("x");
    ASSERT_TRUE(installer.shows("Diskette #2"));
    kill(installer.pid(), signal);
    const int status = installer.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(read_file(image), before);
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"hd.img"});
  }
}

}  // namespace
}  // namespace qz5test
