/*
 * Tests the file calls of the emulated DOS that work on handles: opening, creating, reading,
 * writing, seeking and closing. Most tests prepare a file on the host or through DOS, act on a
 * handle, and then compare the returned code and count with the file as the host sees it. Others
 * make the machine fail, limit its space or protect its medium, or listen to it through an
 * observer. The last ones count host descriptors and reopened files, to check how long a closed
 * file is kept for a further open.
 */
#include <sys/stat.h>
#include <sys/xattr.h>

#include <functional>

#include "dos/program.h"
#include "dos_fixture.h"
#include "media/host/host_changes.h"
#include "media/host/host_folder.h"

namespace fs = std::filesystem;
using qz5test::write_file;

using DosHandles = DosTest;

TEST_F(DosHandles, FifteenHandlesAreFreeAfterTheStandardDevices) {
  std::vector<uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    handles.push_back(create(("F" + std::to_string(i)).c_str()));
    // Numbers 0 to 4 belong to the standard devices, so files get 5 to 19 in rising order.
    EXPECT_EQ(handles.back(), 5 + i);
  }
  uint16_t handle = 0;
  EXPECT_EQ(dos_create("ONE.MOR", 0, &handle), DOS_ERR_TOO_MANY_OPEN);
  EXPECT_EQ(dos_open("F0", DOS_ACCESS_READ, &handle), DOS_ERR_TOO_MANY_OPEN);
  // With no handle free, the create is refused before it touches the drive.
  EXPECT_FALSE(fs::exists(disk() / "ONE.MOR"));
  EXPECT_EQ(dos_close(handles[3]), 0);
  EXPECT_EQ(dos_close(handles[3]), DOS_ERR_BAD_HANDLE);
  // Handle 8 is the only free one, so the next open has to take it.
  EXPECT_EQ(open("F0"), handles[3]);
  // One past the last handle, 19.
  EXPECT_EQ(dos_close(20), DOS_ERR_BAD_HANDLE);
}

TEST_F(DosHandles, AccessCodesAreEnforced) {
  write_file(disk() / "DATA.TXT", "data");
  uint16_t moved = 0;
  const uint16_t reader = open("DATA.TXT", DOS_ACCESS_READ);
  EXPECT_EQ(dos_write(reader, 0x2000, 0, 1, &moved), DOS_ERR_ACCESS_DENIED);
  const uint16_t writer = open("DATA.TXT", DOS_ACCESS_WRITE);
  EXPECT_EQ(dos_read(writer, 0x2000, 0, 1, &moved), DOS_ERR_ACCESS_DENIED);
  // The refused read did not move the pointer, and opening for writing did not empty the file, so
  // DA replaces the first two letters.
  EXPECT_EQ(write_text(writer, "DA"), 2);
  const uint16_t both = open("DATA.TXT", DOS_ACCESS_READ_WRITE);
  EXPECT_EQ(read_text(both, 10), "DAta");
  uint16_t handle = 0;
  // 3 lies just past the three access codes.
  EXPECT_EQ(dos_open("DATA.TXT", 3, &handle), DOS_ERR_BAD_ACCESS);
  EXPECT_EQ(dos_open("DATA.TXT", 0x40 | DOS_ACCESS_READ, &handle), 0);  // sharing bits pass
}

// Made read-only through DOS, or by another program after the file was
// written and opened in this run, so nothing kept of it then still holds.
// A refused open leaves no handle taken.
TEST_F(DosHandles, ReadOnlyFilesRefuseWritingEvenToRoot) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, because the cases capture nothing.
    void (*lock)(const fs::path& host);
  };
  const Case cases[] = {
      {"by DOS",
       [](const fs::path&) { ASSERT_EQ(dos_set_attributes("LOCKED.TXT", DOS_ATTR_READ_ONLY), 0); }},
      {"by the host's permissions",
       [](const fs::path& host) {
         fs::permissions(host, fs::perms::owner_write, fs::perm_options::remove);
       }},
      {"by the host's attribute",
       [](const fs::path& host) {
         // The length 4 leaves out the closing NUL of the text.
         ASSERT_EQ(setxattr(host.c_str(), "user.DOSATTRIB", "0x21", 4, 0), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with a new file, so that no mark of the case before is left on it.
    fs::remove(disk() / "LOCKED.TXT");
    const uint16_t made = create("LOCKED.TXT");
    EXPECT_EQ(write_text(made, "keep"), 4);
    EXPECT_EQ(dos_close(made), 0);
    EXPECT_EQ(dos_close(open("LOCKED.TXT", DOS_ACCESS_READ_WRITE)), 0);
    c.lock(disk() / "LOCKED.TXT");
    const unsigned open_before = machine->files.open_file_count();
    uint16_t handle = 0;
    EXPECT_EQ(dos_open("LOCKED.TXT", DOS_ACCESS_WRITE, &handle), DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(dos_open("LOCKED.TXT", DOS_ACCESS_READ_WRITE, &handle), DOS_ERR_ACCESS_DENIED);
    // Creating would empty the file, so the refusal has to come first; the host still finds keep
    // in it below.
    EXPECT_EQ(dos_create("LOCKED.TXT", 0, &handle), DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(machine->files.open_file_count(), open_before);
    const uint16_t reader = open("LOCKED.TXT");
    EXPECT_EQ(read_text(reader, 10), "keep");
    EXPECT_EQ(dos_close(reader), 0);
    EXPECT_EQ(host_text(disk() / "LOCKED.TXT"), "keep");
    fs::permissions(disk() / "LOCKED.TXT", fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(DosHandles, CreateEmptiesAndSeekGivesThirtyTwoBitPositions) {
  write_file(disk() / "F.TXT", "old content");
  const uint16_t handle = create("F.TXT");
  // The old content is gone at once, not just when the handle is closed.
  EXPECT_TRUE(host_text(disk() / "F.TXT").empty());
  EXPECT_EQ(write_text(handle, "0123456789"), 10);
  uint32_t position = 0;
  EXPECT_EQ(dos_seek(handle, DOS_SEEK_END, 0, &position), 0);
  EXPECT_EQ(position, 10u);
  EXPECT_EQ(dos_seek(handle, DOS_SEEK_START, 3, &position), 0);
  EXPECT_EQ(read_text(handle, 2), "34");
  // Offsets are 32 bits and wrap, so a negative one moves back: reading 34 left the pointer at 5,
  // and 5 - 4 = 1.
  EXPECT_EQ(dos_seek(handle, DOS_SEEK_CURRENT, static_cast<uint32_t>(-4), &position), 0);
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(dos_seek(handle, DOS_SEEK_END, static_cast<uint32_t>(-1), &position), 0);
  EXPECT_EQ(read_text(handle, 5), "9");
  // Seeking past the end is allowed; a read there succeeds and moves nothing.
  EXPECT_EQ(dos_seek(handle, DOS_SEEK_START, 0x12345678, &position), 0);
  EXPECT_EQ(position, 0x12345678u);
  EXPECT_EQ(read_text(handle, 5), "");
  // There are three origins, 0 to 2, and any other is refused as a bad function.
  EXPECT_EQ(dos_seek(handle, 3, 0, &position), DOS_ERR_FUNCTION);
}

// Another program grows or cuts a file between two calls on a handle that
// has read it to its end, or has written it: seeks and reads tell the file
// as it is now, not as it was.
TEST_F(DosHandles, AFileResizedByAnotherProgramBetweenCallsReadsAsItIsNow) {
  struct Case {
    const char* what;
    uint8_t access;
    const char* now;  // what another program leaves in the file
  };
  const Case cases[] = {{"grown under a reader", DOS_ACCESS_READ, "0123456789grown"},
                        {"cut under a reader", DOS_ACCESS_READ, "0123"},
                        {"grown under a writer", DOS_ACCESS_READ_WRITE, "0123456789grown"},
                        {"cut under a writer", DOS_ACCESS_READ_WRITE, "01"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(disk() / "SIZE.TXT", "01234567");
    const uint16_t handle = open("SIZE.TXT", c.access);
    uint32_t position = 0;
    // The reader ends up at 8, the old end, and the writer at 10, after adding two bytes.
    if (c.access == DOS_ACCESS_READ) {
      EXPECT_EQ(read_text(handle, 100), "01234567");
    } else {
      ASSERT_EQ(dos_seek(handle, DOS_SEEK_END, 0, &position), 0);
      EXPECT_EQ(write_text(handle, "89"), 2);
    }
    // A move by zero from the current place only asks for the position.
    ASSERT_EQ(dos_seek(handle, DOS_SEEK_CURRENT, 0, &position), 0);
    write_file(disk() / "SIZE.TXT", c.now);
    const std::string now = c.now;
    // The pointer stays where it was while the file changes: the reader at 8 gets 89grown, the
    // writer at 10 gets grown, and after either cut the pointer lies past the end and nothing is
    // read.
    EXPECT_EQ(read_text(handle, 100), now.size() > position ? now.substr(position) : "");
    ASSERT_EQ(dos_seek(handle, DOS_SEEK_END, 0, &position), 0);
    EXPECT_EQ(position, now.size());
    // Position 1 lies inside even the shortest content, 01, so there is something left to read in
    // each case.
    ASSERT_EQ(dos_seek(handle, DOS_SEEK_START, 1, &position), 0);
    EXPECT_EQ(read_text(handle, 100), now.substr(1));
    EXPECT_EQ(read_text(handle, 100), "");
    EXPECT_EQ(dos_close(handle), 0);
  }
}

TEST_F(DosHandles, WritingNothingCutsTheFileAtThePointer) {
  write_file(disk() / "CUT.TXT", "0123456789");
  const uint16_t handle = open("CUT.TXT", DOS_ACCESS_READ_WRITE);
  uint32_t position = 0;
  dos_seek(handle, DOS_SEEK_START, 4, &position);
  // Starts at 1 so that the test sees the call itself set the count to zero.
  uint16_t moved = 1;
  // A count of zero is not an empty operation: the file now ends at the pointer, so 4 of its 10
  // bytes remain.
  EXPECT_EQ(dos_write(handle, 0x2000, 0, 0, &moved), 0);
  EXPECT_EQ(moved, 0);
  dos_close(handle);
  EXPECT_EQ(host_text(disk() / "CUT.TXT"), "0123");
}

TEST_F(DosHandles, AFullDriveWritesWhatFits) {
  machine->faults.limit_free_space('C', 10);
  const uint16_t handle = create("BIG.TXT");
  // Ten of the sixteen bytes fit. The call still returns 0, so a caller learns of the full drive
  // only from the count.
  EXPECT_EQ(write_text(handle, "0123456789abcdef"), 10);
  EXPECT_EQ(write_text(handle, "more"), 0);
  // Overwriting inside the file needs no room.
  uint32_t position = 0;
  dos_seek(handle, DOS_SEEK_START, 0, &position);
  EXPECT_EQ(write_text(handle, "AB"), 2);
  dos_close(handle);
  EXPECT_EQ(host_text(disk() / "BIG.TXT"), "AB23456789");
  dos_close(create("EMPTY.TXT"));  // creating still works
  EXPECT_TRUE(fs::exists(disk() / "EMPTY.TXT"));
  dos_close(create("BIG.TXT"));  // emptying gives the room back
  // The ten bytes given back are the only room, so ten of these thirteen are written.
  EXPECT_EQ(write_text(create("OTHER.TXT"), "0123456789abc"), 10);
}

// A DOS file ends at 4 GiB less a byte: a write that would pass it moves
// what fits and says so by its count, as at a full disk, and then moves
// nothing; no error, no wrap of the position.
TEST_F(DosHandles, AWritePastTheFileLimitIsShort) {
  const uint16_t handle = create("HUGE.BIN");
  uint32_t position = 0;
  ASSERT_EQ(dos_seek(handle, DOS_SEEK_START, 0xFFFFFFF0U, &position), 0);
  // From 0xFFFFFFF0 to the limit 0xFFFFFFFF there is room for 15 of the 32 bytes.
  EXPECT_EQ(write_text(handle, std::string(32, 'x')), 15);
  ASSERT_EQ(dos_seek(handle, DOS_SEEK_CURRENT, 0, &position), 0);
  EXPECT_EQ(position, 0xFFFFFFFFU);
  EXPECT_EQ(write_text(handle, "more"), 0);
  ASSERT_EQ(dos_seek(handle, DOS_SEEK_END, 0, &position), 0);
  EXPECT_EQ(position, 0xFFFFFFFFU);
  ASSERT_EQ(dos_close(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(disk() / "HUGE.BIN"), 0xFFFFFFFFU);
}

TEST_F(DosHandles, FaultsLookLikeRealFailures) {
  write_file(disk() / "DISK.BIN", std::string(100, 'x'));
  // The 1 lets one open pass first; the next fails with code 5, and the one after it works again.
  machine->faults.fail_next(emu::Service::open, 5, 1);  // the second open
  uint16_t handle = 0;
  EXPECT_EQ(dos_open("DISK.BIN", DOS_ACCESS_READ, &handle), 0);
  EXPECT_EQ(dos_open("DISK.BIN", DOS_ACCESS_READ, &handle), 5);
  EXPECT_EQ(dos_open("DISK.BIN", DOS_ACCESS_READ, &handle), 0);

  // The fault is tied to one byte of the file, and only a read that covers it fails: bytes 0 to 49
  // can be read, 50 to 99 cannot.
  machine->faults.fail_read_at(disk() / "DISK.BIN", 60);
  uint16_t moved = 0;
  EXPECT_EQ(dos_read(handle, 0x2000, 0, 50, &moved), 0);
  EXPECT_EQ(moved, 50);
  EXPECT_EQ(dos_read(handle, 0x2000, 0, 50, &moved), 30);  // covers byte 60
  uint32_t position = 0;
  // Starting just past the bad byte, the read gets all that is left: 100 - 61 = 39.
  dos_seek(handle, DOS_SEEK_START, 61, &position);
  EXPECT_EQ(dos_read(handle, 0x2000, 0, 50, &moved), 0);
  EXPECT_EQ(moved, 39);
}

TEST_F(DosHandles, TransfersStayInsideTheirSegment) {
  write_file(disk() / "DATA.BIN", std::string(64, 'z'));
  const uint16_t handle = open("DATA.BIN");
  far_write8(0x1000, 0, 0);  // 0FFF:0010 plus one segment would wrap onto 1000:0000
  uint16_t moved = 0;
  // From offset 0xFFF0 the segment has 16 bytes left, so 16 of the 64 are read and the call still
  // succeeds.
  EXPECT_EQ(dos_read(handle, 0x0FFF, 0xFFF0, 64, &moved), 0);
  EXPECT_EQ(moved, 16);
  EXPECT_EQ(far_read8(0x0FFF, 0xFFFF), 'z');
  EXPECT_EQ(far_read8(0x0FFF, 0x0000), 0);
}

TEST_F(DosHandles, ProgramsGetTheHostsExecuteBits) {
  dos_close(create("SETUPQZ.COM"));
  dos_close(create("SETUP.EXE"));
  dos_close(create("README.TXT"));
  const auto exec = fs::perms::owner_exec;
  // The bit follows the extension: COM and EXE files get it when they are created, a TXT file does
  // not.
  EXPECT_NE(fs::status(disk() / "SETUPQZ.COM").permissions() & exec, fs::perms::none);
  EXPECT_NE(fs::status(disk() / "SETUP.EXE").permissions() & exec, fs::perms::none);
  EXPECT_EQ(fs::status(disk() / "README.TXT").permissions() & exec, fs::perms::none);
}

TEST_F(DosHandles, StandardOutputGoesToTheProgramsOutput) {
  // Puts h at offset 0 and i at offset 1.
  for (char c : std::string("hi")) far_write8(0x2000, static_cast<uint16_t>(c == 'h' ? 0 : 1), c);
  uint16_t moved = 0;
  // Handle 1 is the standard output and needs no open.
  EXPECT_EQ(dos_write(1, 0x2000, 0, 2, &moved), 0);
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(machine->program.output(), "hi");
}

TEST_F(DosHandles, WriteProtectedMediaRefuseChanges) {
  write_file(disk() / "OLD.TXT", "old");
  // Protection belongs to one medium of a drive, here the first of C.
  machine->files.set_write_protected('C', 0, true);
  uint16_t handle = 0;
  EXPECT_EQ(dos_create("NEW.TXT", 0, &handle), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(dos_make_dir("DIR"), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(dos_set_attributes("OLD.TXT", DOS_ATTR_HIDDEN), DOS_ERR_WRITE_PROTECT);
  // Opening for writing is allowed on a protected medium; only the write itself is refused.
  ASSERT_EQ(dos_open("OLD.TXT", DOS_ACCESS_READ_WRITE, &handle), 0);
  uint16_t moved = 0;
  EXPECT_EQ(dos_write(handle, 0x2000, 0, 1, &moved), DOS_ERR_WRITE_PROTECT);
  EXPECT_EQ(dos_set_file_time(handle, 0, 0x21), DOS_ERR_WRITE_PROTECT);
  // The refused write did not move the pointer, so the read starts at the beginning.
  EXPECT_EQ(read_text(handle, 5), "old");
  EXPECT_FALSE(fs::exists(disk() / "NEW.TXT"));
}

TEST_F(DosHandles, EveryReadThatSucceedsIsHeard) {
  write_file(disk() / "DATA.TXT", "0123456789");
  const uint16_t handle = open("DATA.TXT");
  struct Reads : emu::MachineObserver {
    uint16_t handle = 0;
    std::vector<uint32_t> positions;
    // Calls DOS from inside the notice, so the machine has to allow a call while it reports a
    // read. The pointer must have moved already, since the positions expected are those after each
    // read.
    void file_read() override {
      uint32_t position = 0;
      EXPECT_EQ(dos_seek(handle, DOS_SEEK_CURRENT, 0, &position), 0);
      positions.push_back(position);
    }
  } reads;
  // Set before observing starts, so that no notice can arrive with handle 0.
  reads.handle = handle;
  emu::Observing observing(machine->observers, reads);
  const std::vector<uint32_t>& positions = reads.positions;
  EXPECT_EQ(read_text(handle, 4), "0123");
  EXPECT_EQ(read_text(handle, 20), "456789");
  EXPECT_EQ(read_text(handle, 5), "");  // the end is a read too
  uint16_t moved = 0;
  EXPECT_EQ(dos_read(99, 0x2000, 0, 1, &moved), DOS_ERR_BAD_HANDLE);
  // Three entries for four reads: the one on the bad handle is not heard.
  EXPECT_EQ(positions, (std::vector<uint32_t>{4, 10, 10}));
  dos_close(handle);
}

TEST_F(DosHandles, EveryOpenAndCreateIsHeardAsActivity) {
  struct Activity : emu::MachineObserver {
    int calls = 0;
    void file_activity() override { ++calls; }
  } activity;
  emu::Observing observing(machine->observers, activity);
  const int& calls = activity.calls;
  const uint16_t created = create("NEW.TXT");
  const uint16_t opened = open("NEW.TXT");
  uint16_t handle = 0;
  EXPECT_EQ(dos_open("MISSING.TXT", DOS_ACCESS_READ, &handle), DOS_ERR_FILE_NOT_FOUND);
  // The failed open counts as well, beside the create and the open that worked.
  EXPECT_EQ(calls, 3);
  dos_close(created);
  dos_close(opened);
  EXPECT_EQ(calls, 3);  // closing is no activity of its own
}

// Reading asks the medium for the entry's kind alone; the errors stay DOS's.
TEST_F(DosHandles, OpeningWhatIsNoFileGivesDosErrors) {
  fs::create_directories(disk() / "SUB");
  struct Case {
    const char* name;
    uint8_t access;
    uint16_t error;
  };
  // A directory exists but cannot be opened, which is access denied. A missing last name is file
  // not found, and a missing folder on the way is path not found.
  for (const Case& c : {Case{"SUB", DOS_ACCESS_READ, DOS_ERR_ACCESS_DENIED},
                        Case{"SUB", DOS_ACCESS_READ_WRITE, DOS_ERR_ACCESS_DENIED},
                        Case{"MISSING.TXT", DOS_ACCESS_READ, DOS_ERR_FILE_NOT_FOUND},
                        Case{"NODIR\\X.TXT", DOS_ACCESS_READ, DOS_ERR_PATH_NOT_FOUND}}) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_open(c.name, c.access, &handle), c.error) << c.name;
  }
}

// A closed file the drive kept for an open of it right after is let go,
// as its close would have, before anything else: the host then holds no
// descriptor of it.
TEST_F(DosHandles, AKeptFileIsLetGoBeforeAnyOtherCall) {
  if (!emu::HostChanges::times_tell_changes(disk())) {
    GTEST_SKIP() << "no file is kept where the change times do not tell every change";
  }
  // The second folder is another diskette for C, and D gives a drive on which nothing is kept.
  const fs::path second = temp.path() / "second", other = temp.path() / "d";
  fs::create_directories(second);
  fs::create_directories(other);
  start({{'C', {disk(), second}}, {'D', {other}}});
  write_file(disk() / "KEPT.TXT", std::string("k"));
  // Listing the folder itself takes a descriptor, but it does so in each count, so differences
  // between counts hold.
  const auto descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  struct Case {
    const char* what;
    // Some cases capture the test, which a plain function pointer could not hold.
    std::function<void()> call;
  };
  const Case cases[] = {
      {"another call on its drive",
       [] {
         uint16_t a = 0;
         EXPECT_EQ(dos_get_attributes("C:\\KEPT.TXT", &a), 0);
       }},
      {"a call on another drive",
       [] {
         uint16_t a = 0;
         EXPECT_EQ(dos_get_attributes("D:\\X.TXT", &a), DOS_ERR_FILE_NOT_FOUND);
       }},
      {"an open of another file",
       [] {
         uint16_t h = 0;
         EXPECT_NE(dos_open("C:\\NONE", 0, &h), 0);
       }},
      {"the program's end", [] { EXPECT_THROW(dos_exit(0), emu::ProgramExit); }},
      {"the media's commit", [this] { machine->files.commit_media(); }},
      {"another diskette put in",
       [this] {
         // Two changes bring C back to its first folder, the one with KEPT.TXT.
         machine->files.insert_next_medium('C');
         machine->files.insert_next_medium('C');
       }},
  };
  uint16_t attributes = 0;  // D's own root descriptor opened before counting
  EXPECT_EQ(dos_get_attributes("D:\\X.TXT", &attributes), DOS_ERR_FILE_NOT_FOUND);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);  // a name not there: the directory's listing is read and kept
    EXPECT_EQ(dos_get_attributes("C:\\NONE.TXT", &attributes), DOS_ERR_FILE_NOT_FOUND);
    const auto before = descriptors();
    EXPECT_EQ(dos_close(open("C:\\KEPT.TXT")), 0);
    // DOS has closed the handle, yet the host still holds one descriptor: the kept file.
    EXPECT_EQ(descriptors(), before + 1);
    c.call();
    // Back at the earlier count, so the call let go of the kept file and left no descriptor of its
    // own.
    EXPECT_EQ(descriptors(), before);
  }
}

// An installer closes a new file, then its source on another drive, and
// opens the new file again to date it: the close on the other drive
// leaves the new file kept, and the open is served from it.
TEST_F(DosHandles, ACloseOnAnotherDriveLeavesAKeptFile) {
  if (!emu::HostChanges::times_tell_changes(disk())) {
    GTEST_SKIP() << "no file is kept where the change times do not tell every change";
  }
  const fs::path source = temp.path() / "a";
  fs::create_directories(source);
  write_file(source / "SOURCE.TXT", std::string("packed"));
  start({{'A', {source}}, {'C', {disk()}}});
  const uint16_t input = open("A:\\SOURCE.TXT");
  const uint16_t output = create("C:\\NEW.TXT");
  EXPECT_EQ(write_text(output, "expanded"), 8);
  EXPECT_EQ(dos_close(output), 0);
  // The order matters: this close on A comes while the new file on C is already closed and kept.
  EXPECT_EQ(dos_close(input), 0);
  const uint16_t update = open("C:\\NEW.TXT", DOS_ACCESS_READ_WRITE);
  EXPECT_EQ(read_text(update, 16), "expanded");
  EXPECT_EQ(dos_close(update), 0);
  // Exactly one open was served from a kept file. The cast throws if the medium is not a host
  // folder, which fails the test.
  EXPECT_EQ(dynamic_cast<emu::HostFolder&>(machine->files.medium('C', 0)).reopened(), 1u);
}
