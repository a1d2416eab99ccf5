/*
 * Copies files through an emulated DOS in pieces of at most one buffer, and checks content,
 * attributes and open handles afterwards. A copy opens the source before it touches the
 * destination, lifts a read-only attribute that would block the replacement, and sets it again
 * only after success. Counted faults on single DOS services show how many reads and writes are
 * made and that each failure closes what was opened.
 */
#include "dosfile/file_copy.h"

#include "fixture.h"

namespace {

class FileCopy : public DosFileTest {
 protected:
  // The default piece is 64 bytes, which the lengths and the free space in the tests below are
  // chosen around.
  uint16_t copy(const char* source, const char* destination, uint16_t size = 64) {
    return file_copy(source, destination, buffer_segment, 0, size);
  }
  uint16_t attributes(const char* name) {
    uint16_t value = 0;
    EXPECT_EQ(dos_get_attributes(name, &value), 0) << name;
    return value;
  }
};

TEST_F(FileCopy, CopiesByteForByte) {
  // Covers an empty file, one byte either side of a full buffer, the exact fit, and 1000 bytes,
  // which are 15 full pieces and one of 40.
  for (size_t length : {0u, 1u, 63u, 64u, 65u, 1000u}) {
    plant("SOURCE.BIN", pattern_text(length));
    ASSERT_EQ(copy("SOURCE.BIN", "C:\\DEST.BIN"), 0) << length;
    EXPECT_EQ(host_text("DEST.BIN"), pattern_text(length)) << length;
  }
  EXPECT_EQ(machine->files.open_file_count(), 0u);
}

TEST_F(FileCopy, OnePiecePerBufferFull) {
  plant("SOURCE.BIN", pattern_text(65));
  // One byte more than the buffer: two reads of data and a third that finds
  // the end. A fourth read would fail.
  machine->faults.fail_next(emu::Service::read, 30, 3);
  EXPECT_EQ(copy("SOURCE.BIN", "DEST.BIN"), 0);
  EXPECT_EQ(host_text("DEST.BIN"), pattern_text(65));
  // The read fault was never met and is still armed; left in place, it would break the next copy.
  machine->faults.clear();
  machine->faults.fail_next(emu::Service::write, 29, 2);  // a third write would fail
  EXPECT_EQ(copy("SOURCE.BIN", "DEST.BIN"), 0);
}

// Both errors come from the source, before the existing destination could be emptied.
TEST_F(FileCopy, AMissingSourceLeavesTheDestinationAlone) {
  plant("DEST.BIN", "keep");
  EXPECT_EQ(copy("MISSING.BIN", "DEST.BIN"), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(copy("C:\\NODIR\\X.BIN", "DEST.BIN"), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(host_text("DEST.BIN"), "keep");
  EXPECT_EQ(machine->files.open_file_count(), 0u);
}

// DOS will not replace a read-only file, so the attribute is lifted for the copy. Hidden has to
// come back along with it.
TEST_F(FileCopy, AReadOnlyDestinationIsReplacedAndReadOnlyAgain) {
  plant("SOURCE.BIN", "new content");
  plant("DEST.BIN", "old");
  ASSERT_EQ(dos_set_attributes("DEST.BIN", DOS_ATTR_READ_ONLY | DOS_ATTR_HIDDEN), 0);
  EXPECT_EQ(copy("SOURCE.BIN", "DEST.BIN"), 0);
  EXPECT_EQ(host_text("DEST.BIN"), "new content");
  EXPECT_EQ(attributes("DEST.BIN"), DOS_ATTR_READ_ONLY | DOS_ATTR_HIDDEN);
}

// The source's read-only attribute is not carried over to the destination.
TEST_F(FileCopy, AReadOnlySourceIsCopied) {
  plant("SOURCE.BIN", "locked");
  ASSERT_EQ(dos_set_attributes("SOURCE.BIN", DOS_ATTR_READ_ONLY), 0);
  EXPECT_EQ(copy("SOURCE.BIN", "DEST.BIN"), 0);
  EXPECT_EQ(host_text("DEST.BIN"), "locked");
  EXPECT_EQ(attributes("DEST.BIN"), DOS_ATTR_ARCHIVE);  // a new file's attributes
}

TEST_F(FileCopy, AnArchiveOnlyDestinationKeepsItsAttribute) {
  plant("SOURCE.BIN", "x");
  plant("DEST.BIN", "y");
  ASSERT_EQ(dos_set_attributes("DEST.BIN", DOS_ATTR_ARCHIVE), 0);
  EXPECT_EQ(copy("SOURCE.BIN", "DEST.BIN"), 0);
  EXPECT_EQ(attributes("DEST.BIN"), DOS_ATTR_ARCHIVE);
}

TEST_F(FileCopy, AFullDriveGivesAShortWriteAndLeavesThePartialFile) {
  plant("SOURCE.BIN", pattern_text(300));
  plant("DEST.BIN", "old");
  ASSERT_EQ(dos_set_attributes("DEST.BIN", DOS_ATTR_READ_ONLY), 0);
  machine->faults.limit_free_space('C', 128);
  EXPECT_EQ(copy("SOURCE.BIN", "DEST.BIN"), ERR_SHORT_WRITE);
  // 128 free bytes plus the 3 released give 131: two pieces of 64, then a third write of which
  // only 3 bytes fit.
  EXPECT_EQ(host_text("DEST.BIN"), pattern_text(128 + 3));  // emptying freed the old 3 bytes
  EXPECT_EQ(attributes("DEST.BIN") & DOS_ATTR_READ_ONLY, 0);  // not set back after a failure
  EXPECT_EQ(machine->files.open_file_count(), 0u);
}

TEST_F(FileCopy, EachFailureClosesWhatWasOpened) {
  plant("SOURCE.BIN", pattern_text(100));
  const struct {
    emu::Service service;
    uint16_t error;
  } cases[] = {{emu::Service::get_attributes, 5},
               {emu::Service::create, 5},
               {emu::Service::read, 30},
               {emu::Service::write, 29}};
  // Each fault strikes once and is used up by its own copy, so the next pass meets only the one it
  // arms.
  for (const auto& c : cases) {
    machine->faults.fail_next(c.service, c.error);
    EXPECT_EQ(copy("SOURCE.BIN", "DEST.BIN"), c.error);
    EXPECT_EQ(machine->files.open_file_count(), 0u);
  }
  plant("DEST.BIN", "locked");
  ASSERT_EQ(dos_set_attributes("DEST.BIN", DOS_ATTR_READ_ONLY), 0);
  // Armed after the test's own dos_set_attributes call, which would otherwise use it up. The copy
  // fails while lifting the read-only attribute, before the destination is emptied, so the old
  // content remains.
  machine->faults.fail_next(emu::Service::set_attributes, 5);
  EXPECT_EQ(copy("SOURCE.BIN", "DEST.BIN"), 5);
  EXPECT_EQ(host_text("DEST.BIN"), "locked");
  EXPECT_EQ(machine->files.open_file_count(), 0u);
}

}  // namespace
