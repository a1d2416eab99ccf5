// A host folder as a medium: its kept listings follow the host's changes and
// the program's own, without reading a directory again for each service; a
// file with other hard links is never changed through the drive, nor one
// reached through a link another program swapped in; a folder that cannot
// be listed is named; a folder a run changes is held by that run alone.
#include "media/host/host_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "machine.h"
#include "media/host/host_changes.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qz5test::read_file;
using qz5test::write_file;

class HostFolderTest : public ::testing::Test {
 protected:
  HostFolderTest() {
    fs::create_directories(drive());
    fs::create_directories(outside());
    emu::MachineConfig config;
    config.drives = {{'C', {drive()}}};
    machine = std::make_unique<emu::Machine>(config);
    dos_set_dta(area);
  }
  fs::path drive() const { return temp.path() / "c"; }
  fs::path outside() const { return temp.path() / "outside"; }
  emu::HostFolder& folder() {
    return dynamic_cast<emu::HostFolder&>(machine->files.medium('C', 0));
  }
  std::vector<std::string> scan(const char* pattern) {
    std::vector<std::string> names;
    for (uint16_t s = dos_find_first(pattern, 0); s == 0; s = dos_find_next()) {
      names.emplace_back(reinterpret_cast<const char*>(area + 30));
    }
    return names;
  }
  uint16_t create(const char* name, const std::string& text) {
    uint16_t handle = 0, moved = 0;
    EXPECT_EQ(dos_create(name, 0, &handle), 0) << name;
    for (size_t i = 0; i < text.size(); ++i) far_write8(0x2000, static_cast<uint16_t>(i), text[i]);
    EXPECT_EQ(dos_write(handle, 0x2000, 0, static_cast<uint16_t>(text.size()), &moved), 0);
    EXPECT_EQ(dos_close(handle), 0);
    return moved;
  }
  static std::string text_of(const fs::path& path) {
    const auto bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
  }

  qz5test::TempDir temp;
  std::unique_ptr<emu::Machine> machine;
  uint8_t area[43] = {};
};

TEST_F(HostFolderTest, TheProgramsOwnCreationsNeedNoNewReading) {
  write_file(drive() / "OLD.TXT", std::string("old"));
  EXPECT_EQ(scan("C:\\*.*"), (std::vector<std::string>{"OLD.TXT"}));
  const unsigned reads = folder().directory_reads();
  for (int i = 0; i < 50; ++i) {
    const std::string name = "C:\\NEW" + std::to_string(i) + ".TXT";
    create(name.c_str(), "x");
  }
  ASSERT_EQ(dos_make_dir("C:\\SUB"), 0);
  EXPECT_EQ(folder().directory_reads(), reads);
  const auto names = scan("C:\\*.*");
  EXPECT_EQ(names.size(), 51u);  // the directory is no file: not asked for
  EXPECT_EQ(names.front(), "NEW0.TXT");
  EXPECT_EQ(names.back(), "OLD.TXT");
  EXPECT_EQ(folder().directory_reads(), reads);
}

TEST_F(HostFolderTest, WhatTheHostChangesBetweenCallsIsSeen) {
  write_file(drive() / "A.TXT", std::string("a"));
  EXPECT_EQ(scan("C:\\*.TXT"), (std::vector<std::string>{"A.TXT"}));
  write_file(drive() / "b.txt", std::string("b"));  // another program adds one
  EXPECT_EQ(scan("C:\\*.TXT"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  uint16_t handle = 0;
  ASSERT_EQ(dos_open("C:\\B.TXT", DOS_ACCESS_READ, &handle), 0);
  EXPECT_EQ(dos_close(handle), 0);
  fs::remove(drive() / "A.TXT");
  EXPECT_EQ(dos_open("C:\\A.TXT", DOS_ACCESS_READ, &handle), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(scan("C:\\*.TXT"), (std::vector<std::string>{"B.TXT"}));
  // The whole folder swapped for another of the same name, as a diskette is.
  fs::rename(drive(), temp.path() / "first");
  fs::create_directories(drive());
  write_file(drive() / "SWAPPED.TXT", std::string("s"));
  EXPECT_EQ(scan("C:\\*.*"), (std::vector<std::string>{"SWAPPED.TXT"}));
}

// A change of the host's right after the program's own creation, or right
// after the listing was read, falls in the same clock tick: where the
// folder's change times stay as they were, the host's events tell it; where
// they move in finer steps, they do. Either way the next open and find see
// it.
TEST_F(HostFolderTest, AHostChangeInTheSameTickAsTheProgramsOwnIsSeen) {
  struct Case {
    const char* what;
    bool program_creates;                    // MINE.TXT, just before the host's change
    void (*change)(const fs::path& folder);  // made at once, no DOS call between
    const char* probe;                       // opened first: there or not, as listed
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"host creates",
       true,
       [](const fs::path& f) { write_file(f / "theirs.txt", "t"); },
       "THEIRS.TXT",
       {"MINE.TXT", "OLD.TXT", "THEIRS.TXT"}},
      {"host removes the new file",
       true,
       [](const fs::path& f) { fs::remove(f / "MINE.TXT"); },
       "MINE.TXT",
       {"OLD.TXT"}},
      {"host removes an old file",
       true,
       [](const fs::path& f) { fs::remove(f / "OLD.TXT"); },
       "OLD.TXT",
       {"MINE.TXT"}},
      {"host renames the new file",
       true,
       [](const fs::path& f) { fs::rename(f / "MINE.TXT", f / "MOVED.TXT"); },
       "MOVED.TXT",
       {"MOVED.TXT", "OLD.TXT"}},
      {"host creates after the read",
       false,
       [](const fs::path& f) { write_file(f / "theirs.txt", "t"); },
       "THEIRS.TXT",
       {"OLD.TXT", "THEIRS.TXT"}},
  };
  for (const bool watched : {true, false}) {
    emu::HostChanges::watch_always(watched);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (watched ? ", watched" : ", as the file system gives"));
      fs::remove_all(drive() / "D");
      fs::create_directories(drive() / "D");
      write_file(drive() / "D" / "OLD.TXT", "o");
      EXPECT_FALSE(scan("C:\\D\\*.*").empty());  // the listing is read and kept
      if (c.program_creates) create("C:\\D\\MINE.TXT", "m");
      c.change(drive() / "D");
      const bool there = std::find(c.listed.begin(), c.listed.end(), c.probe) != c.listed.end();
      uint16_t handle = 0;
      const uint16_t opened =
          dos_open(("C:\\D\\" + std::string(c.probe)).c_str(), DOS_ACCESS_READ, &handle);
      EXPECT_EQ(opened, there ? 0 : DOS_ERR_FILE_NOT_FOUND);
      if (opened == 0) {
        EXPECT_EQ(dos_close(handle), 0);
      }
      EXPECT_EQ(scan("C:\\D\\*.*"), c.listed);
    }
  }
  emu::HostChanges::watch_always(false);
}

TEST_F(HostFolderTest, AScanGoesOnInOrderWhileTheProgramAddsFilesElsewhere) {
  fs::create_directories(drive() / "SRC");
  for (const char* name : {"C.TXT", "A.TXT", "B.TXT"}) write_file(drive() / "SRC" / name, "x");
  std::vector<std::string> names;
  for (uint16_t s = dos_find_first("C:\\SRC\\*.*", 0); s == 0; s = dos_find_next()) {
    names.emplace_back(reinterpret_cast<const char*>(area + 30));
    create(("C:\\COPY-" + std::to_string(names.size()) + ".TXT").c_str(), "y");
    dos_set_dta(area);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(scan("C:\\COPY-*.*").size(), 3u);
}

// A hard link in a drive folder may be the other name of a file outside it.
// Creating the file replaces it, so the other name keeps what it held;
// opening it for writing or changing its attributes is refused.
TEST_F(HostFolderTest, AFileWithOtherLinksIsNeverChangedThroughTheDrive) {
  const fs::path theirs = outside() / "theirs.txt";
  write_file(theirs, std::string("the user's own"));
  ASSERT_EQ(link(theirs.c_str(), (drive() / "LINKED.TXT").c_str()), 0);

  uint16_t handle = 0;
  EXPECT_EQ(dos_open("C:\\LINKED.TXT", DOS_ACCESS_WRITE, &handle), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(dos_open("C:\\LINKED.TXT", DOS_ACCESS_READ_WRITE, &handle), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(dos_set_attributes("C:\\LINKED.TXT", DOS_ATTR_READ_ONLY), DOS_ERR_ACCESS_DENIED);
  ASSERT_EQ(dos_open("C:\\LINKED.TXT", DOS_ACCESS_READ, &handle), 0);  // reading changes nothing
  EXPECT_EQ(dos_close(handle), 0);

  EXPECT_EQ(create("C:\\LINKED.TXT", "installed"), 9);
  EXPECT_EQ(text_of(theirs), "the user's own");
  EXPECT_EQ(text_of(drive() / "LINKED.TXT"), "installed");
  struct stat info {};
  ASSERT_EQ(stat(theirs.c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 1u);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);  // its permissions untouched
  // The new file is the drive's own: it can be changed again.
  EXPECT_EQ(dos_set_attributes("C:\\LINKED.TXT", DOS_ATTR_ARCHIVE), 0);
  ASSERT_EQ(dos_open("C:\\LINKED.TXT", DOS_ACCESS_READ_WRITE, &handle), 0);
  EXPECT_EQ(dos_close(handle), 0);
}

// A directory two levels down, or one a link leads to, swapped by another
// program between two calls while the root stays as it was: the next call
// finds the new one's files, not the old one's.
TEST_F(HostFolderTest, ADeeperDirectorySwappedBetweenCallsIsSeen) {
  struct Case {
    const char* what;
    const char* dos_dir;  // holding OLD.TXT, then NEW.TXT after the swap
    fs::path swapped;     // the host directory swapped, below the drive
  };
  for (const Case& c :
       {Case{"nested", "C:\\A\\B", "A/B"}, Case{"through a link", "C:\\L", "X/Y"}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(drive());
    fs::create_directories(drive() / c.swapped);
    fs::create_directory_symlink("X/Y", drive() / "L");
    write_file(drive() / c.swapped / "OLD.TXT", "o");
    const std::string pattern = std::string(c.dos_dir) + "\\*.*";
    for (int call = 0; call < 2; ++call) {  // kept, and then checked from what is kept
      EXPECT_EQ(scan(pattern.c_str()), (std::vector<std::string>{"OLD.TXT"}));
    }
    const fs::path gone = drive() / c.swapped.parent_path() / "gone";  // the root unchanged
    fs::rename(drive() / c.swapped, gone);
    fs::create_directories(drive() / c.swapped);
    write_file(drive() / c.swapped / "NEW.TXT", "n");
    EXPECT_EQ(scan(pattern.c_str()), (std::vector<std::string>{"NEW.TXT"}));
    create((std::string(c.dos_dir) + "\\MINE.TXT").c_str(), "m");
    EXPECT_TRUE(fs::exists(drive() / c.swapped / "MINE.TXT"));
    EXPECT_FALSE(fs::exists(gone / "MINE.TXT"));
  }
}

// The marks at close go through the open file: to the file the handle
// holds when another program renamed it, never to one that gained a link
// from outside meanwhile.
TEST_F(HostFolderTest, CloseMarksTheOpenFileForTheArchiveUnlessLinkedMeanwhile) {
  struct Case {
    const char* name;
    bool link_outside;
    const char* expected;  // the extended attribute of the file written
  };
  for (const Case& c : {Case{"MOVED.TXT", false, "0x20"}, Case{"LINKED.TXT", true, "0x00"}}) {
    const std::string dos_name = std::string("C:\\") + c.name;
    const fs::path host = drive() / c.name;
    uint16_t handle = 0, moved = 0;
    ASSERT_EQ(dos_create(dos_name.c_str(), 0, &handle), 0) << c.name;
    ASSERT_EQ(dos_set_attributes(dos_name.c_str(), 0), 0) << c.name;
    const fs::path other = c.link_outside ? outside() / c.name : drive() / "ELSE.TXT";
    if (c.link_outside) {
      ASSERT_EQ(link(host.c_str(), other.c_str()), 0);
    } else {
      fs::rename(host, other);
    }
    ASSERT_EQ(dos_write(handle, 0x2000, 0, 4, &moved), 0) << c.name;
    EXPECT_EQ(dos_close(handle), 0) << c.name;
    char text[8] = {};
    ASSERT_EQ(getxattr(other.c_str(), "user.DOSATTRIB", text, sizeof text - 1), 4) << c.name;
    EXPECT_STREQ(text, c.expected) << c.name;
    fs::remove(other);
  }
}

// A directory the listing knows swapped for a link to a folder outside, in
// the same clock tick as the program's last change: nothing goes there.
TEST_F(HostFolderTest, ADirectorySwappedForALinkLeadsNowhereOutside) {
  fs::create_directories(drive() / "QZ5");
  create("C:\\QZ5\\FIRST.TXT", "1");
  fs::rename(drive() / "QZ5", drive() / "KEPT");
  fs::create_directory_symlink(outside(), drive() / "QZ5");
  uint16_t handle = 0;
  EXPECT_NE(dos_create("C:\\QZ5\\SECOND.TXT", 0, &handle), 0);
  EXPECT_NE(dos_make_dir("C:\\QZ5\\SUB"), 0);
  EXPECT_TRUE(fs::is_empty(outside()));
  // Swapped back, the drive's own folder is found again.
  fs::remove(drive() / "QZ5");
  fs::rename(drive() / "KEPT", drive() / "QZ5");
  EXPECT_EQ(create("C:\\QZ5\\SECOND.TXT", "2"), 1);
  EXPECT_TRUE(fs::exists(drive() / "QZ5" / "SECOND.TXT"));
}

// A directory right below the root, known and listed, checked between calls
// while another program changes what its DOS path leads to without
// touching the directory itself: the next calls find what is there now.
class FirstLevelTest : public HostFolderTest {
 protected:
  // C:\QZ5 under the host name given, holding OLD.TXT, used over enough
  // calls to be kept, listed and checked from what is kept.
  void keep(const char* host_name) {
    fs::create_directories(drive() / host_name);
    write_file(drive() / host_name / "OLD.TXT", "o");
    for (int call = 0; call < 3; ++call) {
      EXPECT_EQ(scan("C:\\QZ5\\*.*"), (std::vector<std::string>{"OLD.TXT"}));
    }
  }
  // A folder outside holding NEW.TXT, under QZ5 when nested.
  fs::path other(bool nested) {
    const fs::path dir = nested ? outside() / "QZ5" : outside();
    fs::create_directories(dir);
    write_file(dir / "NEW.TXT", "n");
    return outside();
  }
  // The change seen: the scan and a new file go to the new directory.
  void expect_new(const fs::path& host_dir) {
    EXPECT_EQ(scan("C:\\QZ5\\*.*"), (std::vector<std::string>{"NEW.TXT"}));
    create("C:\\QZ5\\MINE.TXT", "m");
    EXPECT_TRUE(fs::exists(host_dir / "MINE.TXT"));
  }
};

TEST_F(FirstLevelTest, TheRootSwappedForOneHoldingTheSameDirectoryIsSeen) {
  keep("QZ5");
  const fs::path next = temp.path() / "next";
  fs::create_directories(next);
  fs::rename(drive() / "QZ5", next / "QZ5");
  fs::rename(drive(), temp.path() / "first");
  fs::rename(next, drive());
  EXPECT_EQ(scan("C:\\QZ5\\*.*"), (std::vector<std::string>{"OLD.TXT"}));
  create("C:\\QZ5\\MINE.TXT", "m");
  EXPECT_TRUE(fs::exists(drive() / "QZ5" / "MINE.TXT"));
}

// The capitals spelling comes before any other: one added by another
// program takes the DOS name over from the lower-case one kept.
TEST_F(FirstLevelTest, ACapitalsSpellingAddedTakesTheNameOver) {
  keep("qz5");
  fs::create_directories(drive() / "QZ5");
  write_file(drive() / "QZ5" / "NEW.TXT", "n");
  expect_new(drive() / "QZ5");
}

// Mounts made in a mount namespace of the test's own, where it may make them.
TEST_F(FirstLevelTest, AMountOverTheDirectoryOrTheRootIsSeen) {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "no mounts here: " << std::strerror(errno);
  }
  for (const bool over_root : {false, true}) {
    SCOPED_TRACE(over_root ? "over the root" : "over the directory");
    fs::remove_all(drive());
    fs::remove_all(outside());
    keep("QZ5");
    const fs::path target = over_root ? drive() : drive() / "QZ5";
    ASSERT_EQ(mount(other(over_root).c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    expect_new(over_root ? outside() / "QZ5" : outside());
    ASSERT_EQ(umount2(target.c_str(), MNT_DETACH), 0);  // the drive may hold it open
  }
}

// A name there in capitals is found by one look, with no listing read; any
// other spelling, or a listing asked for, reads the directory once.
TEST_F(HostFolderTest, ANameInCapitalsNeedsNoListing) {
  write_file(drive() / "CAPS.TXT", std::string("c"));
  write_file(drive() / "lower.txt", std::string("l"));
  fs::create_directories(drive() / "SUB");
  write_file(drive() / "SUB" / "IN.TXT", std::string("i"));
  uint16_t handle = 0;
  for (const char* name : {"C:\\CAPS.TXT", "C:\\SUB\\IN.TXT"}) {
    ASSERT_EQ(dos_open(name, DOS_ACCESS_READ, &handle), 0) << name;
    EXPECT_EQ(dos_close(handle), 0);
  }
  EXPECT_EQ(folder().directory_reads(), 0u);
  ASSERT_EQ(dos_open("C:\\LOWER.TXT", DOS_ACCESS_READ, &handle), 0);
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(folder().directory_reads(), 1u);
  EXPECT_EQ(scan("C:\\SUB\\*.*"), (std::vector<std::string>{"IN.TXT"}));
  EXPECT_EQ(folder().directory_reads(), 2u);
}

// Out of descriptors, a directory cannot be listed: it is named with the
// reason, at the start and at the end of a run, rather than read as empty.
TEST_F(HostFolderTest, AFolderThatCannotBeListedIsNamed) {
  write_file(drive() / "lower.txt", std::string("l"));
  emu::HostFolder diskette(drive(), emu::HostFolder::Use::reads);
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
  rlimit low = was;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  for (int i = 0; i < 2; ++i) {  // room for the lock's and the root's descriptors alone
    ::close(held.back());
    held.pop_back();
  }
  // Looked at once descriptors are back: a sanitizer's checks need some.
  std::exception_ptr raised;
  try {
    diskette.ready();
  } catch (...) {
    raised = std::current_exception();
  }
  diskette.next_call();
  const auto* names = diskette.list({});
  for (int fd : held) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &was);
  std::string at_start;
  try {
    if (raised) std::rethrow_exception(raised);
  } catch (const emu::DiskImageError& error) {
    at_start = error.what();
  }
  EXPECT_NE(at_start.find("the folder " + fs::canonical(drive()).string() + " "), std::string::npos)
      << at_start;
  EXPECT_NE(at_start.find(std::strerror(EMFILE)), std::string::npos) << at_start;
  ASSERT_NE(names, nullptr);
  EXPECT_TRUE(names->empty());
  EXPECT_NE(diskette.failure().find("cannot be listed: " + std::string(std::strerror(EMFILE))),
            std::string::npos)
      << diskette.failure();
  EXPECT_THROW(diskette.commit(), emu::ImageWriteError);
  // Listed at last, the run's end still names what it missed.
  diskette.next_call();
  EXPECT_EQ(diskette.list({})->size(), 1u);
  EXPECT_THROW(diskette.commit(), emu::ImageWriteError);
}

// A run holds a folder alone from its first change on; runs that read it
// share it. A second run is refused at its start when the first already
// holds the folder, else at its own first change, which it never makes.
TEST_F(HostFolderTest, AFolderInUseByAnotherRunIsRefusedNamingTheHolder) {
  using Use = emu::HostFolder::Use;
  const fs::path shared = temp.path() / "shared";
  fs::create_directories(shared);
  const std::string holder = "is in use by process " + std::to_string(getpid());
  struct Case {
    Use first;
    bool first_changes;  // before the second starts
    Use second;
    bool refused_at_start;
  };
  const Case cases[] = {
      {Use::changes, true, Use::changes, true},   {Use::changes, true, Use::reads, true},
      {Use::reads, false, Use::changes, true},    {Use::reads, false, Use::reads, false},
      {Use::changes, false, Use::changes, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(shared / "A");
    emu::HostFolder first(shared, c.first), second(shared, c.second);
    first.ready();
    if (c.first_changes) {
      ASSERT_EQ(first.make_dir({}, "A"), 0);
    }
    std::string refusal;
    try {
      second.ready();
    } catch (const emu::DiskImageError& error) {
      refusal = error.what();
    }
    if (c.refused_at_start) {
      EXPECT_NE(refusal.find(holder), std::string::npos) << refusal;
      continue;
    }
    EXPECT_EQ(refusal, "");
    if (c.first == Use::changes) {  // both start; the first to change holds it
      ASSERT_EQ(first.make_dir({}, "A"), 0);
      EXPECT_EQ(second.make_dir({}, "B"), DOS_ERR_ACCESS_DENIED);
      std::unique_ptr<emu::MediumFile> file;
      EXPECT_EQ(second.open({}, "C.TXT", emu::OpenMode::create, &file), DOS_ERR_ACCESS_DENIED);
      EXPECT_FALSE(fs::exists(shared / "B") || fs::exists(shared / "C.TXT"));
      try {
        second.commit();
        ADD_FAILURE() << "the refused run ends as a success";
      } catch (const emu::ImageWriteError& error) {
        EXPECT_NE(std::string(error.what()).find(holder), std::string::npos) << error.what();
      }
      EXPECT_NO_THROW(first.commit());
    }
  }
  emu::HostFolder again(shared);  // each lock went with its medium
  EXPECT_NO_THROW(again.ready());
  EXPECT_EQ(again.make_dir({}, "D"), 0);
  emu::HostFolder absent(temp.path() / "not-yet");  // no medium in the drive
  EXPECT_NO_THROW(absent.ready());
  EXPECT_TRUE(fs::is_empty(outside()));  // no lock file among the user's files
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(shared)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"A", "D"}));
}

// The installer opens a file again right after closing it: a source after
// reading its header, a new file to set its date. Where the directory's
// change times tell every change, the folder serves that open from the
// descriptor it kept at the close, only while nothing in between could
// have changed what the name stands for or what the open would find.
class KeptFileTest : public HostFolderTest {
 protected:
  void SetUp() override {
    if (!emu::HostChanges::times_tell_changes(drive())) {
      GTEST_SKIP() << "this file system's change times do not tell every change";
    }
  }
  // A fresh SOURCE.TXT in a directory whose listing is kept, as the
  // installer's scan leaves it.
  void fresh_source() {
    for (const auto& entry : fs::directory_iterator(drive())) fs::remove(entry.path());
    write_file(drive() / "SOURCE.TXT", std::string("source"));
    EXPECT_EQ(scan("C:\\*.*"), (std::vector<std::string>{"SOURCE.TXT"}));
  }
  static std::string read_text(uint16_t handle) {
    uint16_t moved = 0;
    EXPECT_EQ(dos_read(handle, 0x3000, 0, 64, &moved), 0);
    std::string text;
    for (uint16_t i = 0; i < moved; ++i) text += static_cast<char>(far_read8(0x3000, i));
    return text;
  }
};

TEST_F(KeptFileTest, TheInstallersReopensAreServedFromTheKeptDescriptor) {
  fresh_source();
  uint16_t handle = 0;
  ASSERT_EQ(dos_open("C:\\SOURCE.TXT", DOS_ACCESS_READ, &handle), 0);
  EXPECT_EQ(dos_close(handle), 0);
  ASSERT_EQ(dos_open("C:\\SOURCE.TXT", DOS_ACCESS_READ, &handle), 0);
  EXPECT_EQ(read_text(handle), "source");
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(folder().reopened(), 1u);

  create("C:\\NEW.TXT", "new");
  ASSERT_EQ(dos_open("C:\\NEW.TXT", DOS_ACCESS_READ_WRITE, &handle), 0);
  EXPECT_EQ(folder().reopened(), 2u);
  constexpr uint16_t noon = 12 << 11, june_15_1995 = (15 << 9) | (6 << 5) | 15;
  EXPECT_EQ(dos_set_file_time(handle, noon, june_15_1995), 0);
  EXPECT_EQ(dos_close(handle), 0);
  std::tm when{};
  when.tm_year = 95, when.tm_mon = 5, when.tm_mday = 15, when.tm_hour = 12, when.tm_isdst = -1;
  struct stat info {};
  ASSERT_EQ(stat((drive() / "NEW.TXT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, std::mktime(&when));
  char text[8] = {};
  ASSERT_EQ(getxattr((drive() / "NEW.TXT").c_str(), "user.DOSATTRIB", text, sizeof text - 1), 4);
  EXPECT_STREQ(text, "0x20");
  EXPECT_EQ(text_of(drive() / "NEW.TXT"), "new");
}

// Another program's change between the close and the open is found as a
// new open finds it; so is the access a kept descriptor cannot give.
TEST_F(KeptFileTest, WhatChangesBetweenTheCloseAndTheOpenIsSeen) {
  const fs::path source = drive() / "SOURCE.TXT";
  struct Case {
    const char* what;
    uint8_t closed;  // the access of the handle closed
    uint8_t opened;  // and of the open after it
    std::function<void()> change;
    uint16_t error;
    bool served;       // from the kept descriptor
    const char* text;  // what the open reads
  };
  const Case cases[] = {
      {"nothing", DOS_ACCESS_READ, DOS_ACCESS_READ, [] {}, 0, true, "source"},
      {"read-write kept, read wanted", DOS_ACCESS_READ_WRITE, DOS_ACCESS_READ, [] {}, 0, true,
       "source"},
      {"read kept, read-write wanted", DOS_ACCESS_READ, DOS_ACCESS_READ_WRITE, [] {}, 0, false,
       "source"},
      {"written to by another program", DOS_ACCESS_READ, DOS_ACCESS_READ,
       [&] {
         std::FILE* f = std::fopen(source.c_str(), "a");
         std::fputs(" grown", f);
         std::fclose(f);
       },
       0, true, "source grown"},
      {"replaced by a rename", DOS_ACCESS_READ, DOS_ACCESS_READ,
       [&] {
         write_file(drive() / "x", std::string("other"));
         fs::rename(drive() / "x", source);
       },
       0, false, "other"},
      {"removed", DOS_ACCESS_READ, DOS_ACCESS_READ, [&] { fs::remove(source); },
       DOS_ERR_FILE_NOT_FOUND, false, nullptr},
      {"another file added beside it", DOS_ACCESS_READ, DOS_ACCESS_READ,
       [&] { write_file(drive() / "ADDED.TXT", std::string("a")); }, 0, false, "source"},
      {"another DOS call in between", DOS_ACCESS_READ, DOS_ACCESS_READ,
       [] {
         uint16_t attributes = 0;
         EXPECT_EQ(dos_get_attributes("C:\\SOURCE.TXT", &attributes), 0);
       },
       0, false, "source"},
      {"its owner's read permission taken", DOS_ACCESS_READ, DOS_ACCESS_READ,
       [&] { chmod(source.c_str(), 0200); }, 0, false, "source"},
      {"made read-only by its permissions", DOS_ACCESS_READ_WRITE, DOS_ACCESS_READ_WRITE,
       [&] { chmod(source.c_str(), 0444); }, DOS_ERR_ACCESS_DENIED, false, nullptr},
      {"made read-only by its attribute", DOS_ACCESS_READ_WRITE, DOS_ACCESS_READ_WRITE,
       [&] { setxattr(source.c_str(), "user.DOSATTRIB", "0x01", 4, 0); }, DOS_ERR_ACCESS_DENIED,
       true, nullptr},
      {"linked from outside", DOS_ACCESS_READ_WRITE, DOS_ACCESS_READ_WRITE,
       [&] { link(source.c_str(), (outside() / "theirs").c_str()); }, DOS_ERR_ACCESS_DENIED, true,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(outside() / "theirs");
    fresh_source();
    uint16_t handle = 0;
    ASSERT_EQ(dos_open("C:\\SOURCE.TXT", c.closed, &handle), 0);
    ASSERT_EQ(dos_close(handle), 0);
    c.change();
    const unsigned reopened = folder().reopened();
    ASSERT_EQ(dos_open("C:\\SOURCE.TXT", c.opened, &handle), c.error);
    EXPECT_EQ(folder().reopened() - reopened, c.served ? 1u : 0u);
    if (c.error != 0) continue;
    EXPECT_EQ(read_text(handle), c.text);
    EXPECT_EQ(dos_close(handle), 0);
  }
}

}  // namespace
