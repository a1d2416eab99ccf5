/*
 * Drives buffered file channels on an emulated DOS machine and compares the results with the files
 * on the host. Opening takes a slot of channel_table, single-byte gets and puts go through a small
 * buffer, and closing writes what is left and frees the slot. Most cases use a 16-byte buffer, so
 * that a few dozen bytes already cross its boundaries. Faults armed on the machine show which DOS
 * calls are made: a fault that a later direct call still meets proves that the channel made no
 * such call. The channel count and DOS's own open files are checked for leaks.
 */
#include "dosfile/channel.h"

#include <sys/stat.h>

#include "fixture.h"

namespace {

class Channels : public DosFileTest {
 protected:
  // Channels opened with the default offset share the same buffer memory, so two that hold data at
  // the same time need different offsets. A failed open is recorded but does not stop the test,
  // and the caller may then get a null pointer.
  FileChannel* open_channel(char mode, const char* name, uint16_t size = 16, uint16_t offset = 0) {
    FileChannel* channel = nullptr;
    EXPECT_EQ(
        channel_open(static_cast<uint8_t>(mode), name, &channel, buffer_segment, offset, size), 0)
        << mode << " " << name;
    return channel;
  }
  // The result is kept in 16 bits until the end test, so a data byte of 0xFF stays 255 and is not
  // mistaken for the -1 that ends the data.
  static std::string read_all(FileChannel* channel) {
    std::string text;
    for (int16_t c = channel_get(channel); c >= 0; c = channel_get(channel)) {
      text += static_cast<char>(c);
    }
    return text;
  }
  // The assertion leaves only this helper at the first refused byte; the calling test goes on.
  static void put_all(FileChannel* channel, const std::string& text) {
    for (char c : text) ASSERT_EQ(channel_put(channel, static_cast<uint8_t>(c)), 0);
  }
};

TEST_F(Channels, ReadBackWhatWasWrittenAcrossBufferBoundaries) {
  // 16 bytes of buffer: 0, 15, 16, 17 and 40 bytes cover an empty file, a
  // file one byte short of, exactly at, and one byte past the buffer.
  for (size_t length : {0u, 15u, 16u, 17u, 40u}) {
    const std::string text = pattern_text(length);
    FileChannel* out = open_channel('O', "C:\\DATA.BIN");
    put_all(out, text);
    ASSERT_EQ(channel_close(out), 0);
    ASSERT_EQ(host_text("DATA.BIN"), text) << length;

    // Reading uses a buffer 100 bytes further on, so bytes left in memory by the writing channel
    // cannot pass for data read from the file.
    FileChannel* in = open_channel('I', "C:\\DATA.BIN", 16, 100);
    EXPECT_EQ(read_all(in), text) << length;
    // Asking again after the end gives -1 again, and the end of the data does not count as an
    // error.
    EXPECT_EQ(channel_get(in), -1);
    EXPECT_EQ(in->first_error, 0);
    EXPECT_EQ(channel_close(in), 0);
  }
  EXPECT_EQ(channel_open_count, 0);
}

// 32 bytes are exactly two fills of the 16-byte buffer. Once both are used up, remaining is 0 and
// the channel knows the end without asking DOS.
TEST_F(Channels, ExactMultipleOfTheBufferEndsWithoutAFurtherRead) {
  plant("EXACT.BIN", pattern_text(32));
  FileChannel* in = open_channel('I', "EXACT.BIN");
  for (int i = 0; i < 32; ++i) ASSERT_GE(channel_get(in), 0);
  EXPECT_EQ(in->remaining, 0u);
  machine->faults.fail_next(emu::Service::read, 30);  // a further read would meet this
  EXPECT_EQ(channel_get(in), -1);
  EXPECT_EQ(in->first_error, 0);
  uint16_t moved = 0;
  // This direct read uses up the armed fault, which proves that channel_get did not reach DOS.
  EXPECT_EQ(dos_read(in->handle, buffer_segment, 0, 1, &moved), 30);  // still waiting
  channel_close(in);
}

// The table fills from slot 0 upwards. With every slot taken both kinds of open are refused before
// DOS creates a file and without touching the caller's pointer. A handle of 0 marks a free slot,
// and after closing number 6 that is the only one left to reuse.
TEST_F(Channels, SixteenthChannelIsRefusedAndAFreedSlotIsReused) {
  FileChannel* channels[CHANNEL_MAX];
  for (unsigned i = 0; i < CHANNEL_MAX; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    channels[i] = open_channel('O', name.c_str());
    ASSERT_EQ(channels[i], &channel_table[i]);
  }
  FileChannel* extra = nullptr;
  EXPECT_EQ(channel_open('O', "EXTRA.TXT", &extra, buffer_segment, 0, 16), ERR_NO_CHANNEL);
  EXPECT_EQ(channel_open_update('N', "EXTRA.TXT", &extra), ERR_NO_CHANNEL);
  EXPECT_EQ(extra, nullptr);
  EXPECT_FALSE(std::filesystem::exists(host("EXTRA.TXT")));

  ASSERT_EQ(channel_close(channels[6]), 0);
  EXPECT_EQ(channel_table[6].handle, 0);
  EXPECT_EQ(open_channel('O', "EXTRA.TXT"), &channel_table[6]);
  EXPECT_EQ(channel_open_count, CHANNEL_MAX);
}

// The channel stores the mode as a capital whichever case was passed, so code that tests the mode
// needs to compare only one letter.
TEST_F(Channels, ModeLettersWorkInEitherCase) {
  for (char letter : {'o', 'O'}) {
    plant("F.TXT", "old");
    FileChannel* out = open_channel(letter, "F.TXT");
    EXPECT_EQ(out->mode, 'O');
    put_all(out, "new");
    channel_close(out);
    EXPECT_EQ(host_text("F.TXT"), "new");
  }
  for (char letter : {'a', 'A'}) {
    plant("F.TXT", "old");
    FileChannel* append = open_channel(letter, "F.TXT");
    EXPECT_EQ(append->mode, 'A');
    put_all(append, "+more");
    channel_close(append);
    EXPECT_EQ(host_text("F.TXT"), "old+more");
  }
  // Reads what the last append left behind, so this loop depends on the one before it.
  for (char letter : {'i', 'I'}) {
    FileChannel* in = open_channel(letter, "F.TXT");
    EXPECT_EQ(in->mode, 'I');
    EXPECT_EQ(read_all(in), "old+more");
    channel_close(in);
  }
  for (char letter : {'n', 'N'}) {
    FileChannel* update = nullptr;
    ASSERT_EQ(channel_open_update(static_cast<uint8_t>(letter), "NEW.TXT", &update), 0);
    EXPECT_EQ(channel_close_update(update), 0);
    EXPECT_TRUE(std::filesystem::exists(host("NEW.TXT")));
    // Removed so that the second letter has to create the file afresh too.
    std::filesystem::remove(host("NEW.TXT"));
  }
}

TEST_F(Channels, OpensOfMissingFilesFailAndTakeNoSlot) {
  FileChannel* channel = nullptr;
  for (char letter : {'I', 'A'}) {
    EXPECT_EQ(
        channel_open(static_cast<uint8_t>(letter), "MISSING.TXT", &channel, buffer_segment, 0, 16),
        DOS_ERR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(channel_open_update('O', "MISSING.TXT", &channel), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(channel_open('O', "C:\\NODIR\\X.TXT", &channel, buffer_segment, 0, 16),
            DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(channel, nullptr);
  EXPECT_EQ(channel_open_count, 0);
  EXPECT_EQ(channel_table[0].handle, 0);
}

// Succeeds only if an input channel asks DOS for read access alone, since DOS refuses write access
// to a read-only file.
TEST_F(Channels, AnInputChannelReadsAReadOnlyFile) {
  plant("LOCKED.TXT", "packed bytes");
  ASSERT_EQ(dos_set_attributes("LOCKED.TXT", DOS_ATTR_READ_ONLY), 0);
  FileChannel* in = open_channel('I', "LOCKED.TXT");
  EXPECT_EQ(read_all(in), "packed bytes");
  channel_close(in);
  // Writing channels still cannot touch it.
  FileChannel* channel = nullptr;
  for (char letter : {'O', 'A'}) {
    EXPECT_EQ(
        channel_open(static_cast<uint8_t>(letter), "LOCKED.TXT", &channel, buffer_segment, 0, 16),
        DOS_ERR_ACCESS_DENIED);
  }
  EXPECT_EQ(channel_open_update('O', "LOCKED.TXT", &channel), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(host_text("LOCKED.TXT"), "packed bytes");
}

TEST_F(Channels, ClosingWritesOnlyWhatAWriteChannelHolds) {
  FileChannel* out = open_channel('O', "EMPTY.TXT");
  machine->faults.fail_next(emu::Service::write, 29);
  EXPECT_EQ(channel_close(out), 0);  // nothing waiting: no write
  EXPECT_TRUE(host_text("EMPTY.TXT").empty());

  plant("IN.TXT", "abc");
  FileChannel* in = open_channel('I', "IN.TXT");
  // The open has already filled the buffer. A close that took this count for unwritten output
  // would write the three bytes back.
  EXPECT_EQ(in->count, 3);
  EXPECT_EQ(channel_close(in), 0);  // an input channel never writes
  uint16_t handle = 0, moved = 0;
  ASSERT_EQ(dos_create("PROBE.TXT", 0, &handle), 0);
  // The fault armed before the first close is met only here, so neither close wrote anything.
  EXPECT_EQ(dos_write(handle, buffer_segment, 0, 1, &moved), 29);  // the fault still waits
  dos_close(handle);
}

// An update channel has no buffer, only a DOS handle and a slot. It still counts as open and must
// be given back through channel_close_update.
TEST_F(Channels, UpdateChannelKeepsTheContentAndWritesNothing) {
  plant("DONE.TXT", "content");
  FileChannel* update = nullptr;
  ASSERT_EQ(channel_open_update('o', "DONE.TXT", &update), 0);
  EXPECT_NE(update->handle, 0);
  EXPECT_EQ(update->buffer_size, 0);
  EXPECT_EQ(channel_open_count, 1);
  EXPECT_EQ(channel_close_update(update), 0);
  EXPECT_EQ(channel_open_count, 0);
  EXPECT_EQ(update->handle, 0);
  EXPECT_EQ(host_text("DONE.TXT"), "content");
  EXPECT_EQ(machine->files.open_file_count(), 0u);
}

// The open reads bytes 0 to 15. The next fill covers the bad position 20 and fails as a whole, so
// bytes 16 to 19 are lost as well and the caller gets 16 bytes. The -1 looks like a normal end;
// only first_error tells the two apart.
TEST_F(Channels, AReadErrorEndsTheDataAndIsRemembered) {
  plant("BAD.BIN", pattern_text(40));
  machine->faults.fail_read_at(host("BAD.BIN"), 20, 30);
  FileChannel* in = open_channel('I', "BAD.BIN");
  std::string text = read_all(in);
  EXPECT_EQ(text, pattern_text(16));
  EXPECT_EQ(in->first_error, 30);
  channel_close(in);

  // An open whose first fill fails returns the error and yet hands over a channel that holds a
  // slot, so the caller must close it. The fault strikes once, and the next get fills the buffer
  // from the start of the file.
  machine->faults.fail_next(emu::Service::read, 5);  // the first fill, inside the open
  FileChannel* failed = nullptr;
  EXPECT_EQ(channel_open('I', "BAD.BIN", &failed, buffer_segment, 0, 16), 5);
  ASSERT_NE(failed, nullptr);  // open all the same, with an empty buffer
  EXPECT_EQ(channel_get(failed), pattern_text(1)[0]);
  EXPECT_EQ(channel_close(failed), 0);
  EXPECT_EQ(channel_open_count, 0);
}

// A full buffer is written when the next byte arrives. The 17th put writes 16 bytes and leaves
// room for 4; the 33rd tries 16 more, only 4 fit, and puts are refused from then on. The file ends
// at 16 + 4 = 20 bytes.
TEST_F(Channels, AFullDiskRefusesPutsAndCloseReportsTheLostBytes) {
  machine->faults.limit_free_space('C', 20);
  FileChannel* out = open_channel('O', "FULL.BIN");
  const std::string text = pattern_text(40);
  int refused = 0;
  for (char c : text) refused += channel_put(out, static_cast<uint8_t>(c)) == -1 ? 1 : 0;
  EXPECT_GT(refused, 0);
  EXPECT_EQ(out->first_error, ERR_SHORT_WRITE);
  const FileChannel* slot = out;
  EXPECT_EQ(channel_close(out), ERR_SHORT_WRITE);
  EXPECT_EQ(slot->handle, 0);
  EXPECT_EQ(channel_open_count, 0);
  EXPECT_EQ(machine->files.open_file_count(), 0u);
  // What fitted is the start of the data, with no byte written twice.
  EXPECT_EQ(host_text("FULL.BIN"), text.substr(0, 20));
}

// Three bytes do not fill the buffer, so the first write happens inside the close. Its error is
// returned, but the slot and the DOS handle are released all the same.
TEST_F(Channels, CloseReportsAFailedLastWriteAndStillFreesTheSlot) {
  FileChannel* out = open_channel('O', "LOST.TXT");
  put_all(out, "abc");
  machine->faults.fail_next(emu::Service::write, 29);
  EXPECT_EQ(channel_close(out), 29);
  EXPECT_EQ(channel_table[0].handle, 0);
  EXPECT_EQ(channel_open_count, 0);
  EXPECT_EQ(machine->files.open_file_count(), 0u);
  EXPECT_NE(open_channel('O', "NEXT.TXT"), nullptr);
}

// After a short write the file has a gap no later write can fill: the
// channel gives up its bytes and takes no more, without going to DOS again,
// even once the drive has room. A write of 0 bytes is a short write too.
TEST_F(Channels, AShortWriteEndsTheChannelsWrites) {
  // The 8 puts fill the buffer and the ninth forces the write. With 5 bytes free, 5 of the 8 are
  // stored; with none free, the file stays empty.
  for (const uint64_t free_space : {uint64_t(5), uint64_t(0)}) {
    machine->faults.clear();
    machine->faults.limit_free_space('C', free_space);
    const std::string name = "SHORT" + std::to_string(free_space) + ".BIN";
    FileChannel* out = open_channel('O', name.c_str(), 8);
    const std::string text = pattern_text(20);
    put_all(out, text.substr(0, 8));
    EXPECT_EQ(channel_put(out, 'x'), -1) << free_space;
    EXPECT_EQ(out->first_error, ERR_SHORT_WRITE);
    EXPECT_EQ(out->count, 0);
    // Room is given back so that the refusals that follow come from the channel's own state and
    // not from the drive.
    machine->faults.limit_free_space('C', 1000);
    machine->faults.fail_next(emu::Service::write, 29);  // a further write would meet this
    for (char c : text.substr(8)) EXPECT_EQ(channel_put(out, static_cast<uint8_t>(c)), -1);
    EXPECT_EQ(channel_flush(out), ERR_SHORT_WRITE);
    const uint16_t handle = out->handle;
    uint16_t moved = 0;
    // Proves that no write was tried since the short one, and uses up the fault before the close.
    // The handle was copied for this call.
    EXPECT_EQ(dos_write(handle, buffer_segment, 0, 0, &moved), 29) << "still waiting";
    EXPECT_EQ(channel_close(out), ERR_SHORT_WRITE);
    EXPECT_EQ(host_text(name), text.substr(0, free_space));
  }
  EXPECT_EQ(channel_open_count, 0);
}

// The file's length at open is all an input channel delivers.
TEST_F(Channels, AFileThatGrowsAfterTheOpenGivesWhatItHeldAtTheOpen) {
  // With a buffer of 8 the open reads 8 bytes, and the file grows before the second fill. That
  // fill must stop after the 2 bytes left of the original 10, although 12 are there by then.
  plant("GROWS.BIN", pattern_text(10));
  FileChannel* in = open_channel('I', "GROWS.BIN", 8);
  plant("GROWS.BIN", pattern_text(20));
  EXPECT_EQ(read_all(in), pattern_text(10));
  EXPECT_EQ(in->first_error, 0);
  channel_close(in);
}

}  // namespace
