// Buffered file channels: a DOS file with a caller's buffer in front of it.
// Bytes move one at a time; DOS is called only once per buffer-full.
#pragma once

#include <cstdint>

#include "dosfile/errors.h"
#include "platform/pc.h"

constexpr uint16_t CHANNEL_MAX = 15;
constexpr uint16_t ERR_NO_CHANNEL = 1;

struct FileChannel {
  uint16_t handle;          // DOS handle; 0 marks a free slot
  uint16_t buffer_size;     // as the caller gave it
  uint16_t count;           // read: bytes of the last fill; write: bytes waiting
  uint8_t mode;             // I, O or A
  uint16_t position;        // offset of the next byte in the buffer's segment
  uint16_t limit;           // read: end of the filled bytes; write: end of the buffer
  uint32_t remaining;       // read: bytes of the file not yet read
  uint16_t buffer_segment;  // the caller's buffer
  uint16_t buffer_offset;
  uint16_t first_error;  // the first DOS error a fill or flush met, 0 if none
};

extern FileChannel channel_table[CHANNEL_MAX];
extern uint16_t channel_open_count;

// Opens a byte channel: mode I reads (asking DOS for reading only), O
// creates or empties, A appends.
uint16_t channel_open(uint8_t mode, const char* name, FileChannel** channel,
                      uint16_t buffer_segment, uint16_t buffer_offset, uint16_t buffer_size);
// Writes the waiting bytes of a write channel and closes it. A failed write,
// the last or an earlier one, is reported with its error; the handle is
// closed and the slot freed all the same.
uint16_t channel_close(FileChannel* channel);
// Opens an existing file for reading and writing (N creates it); no buffer.
uint16_t channel_open_update(uint8_t mode, const char* name, FileChannel** channel);
uint16_t channel_close_update(FileChannel* channel);

// Reads the next buffer-full, no more than the file held at open: 0, the
// DOS error, or CHANNEL_END_OF_DATA.
uint16_t channel_fill(FileChannel* channel);
// Writes out the waiting bytes; 0, the DOS error, or ERR_SHORT_WRITE. After
// a failure the channel keeps no bytes and fails every later flush and put
// with its first error.
uint16_t channel_flush(FileChannel* channel);

constexpr uint16_t CHANNEL_END_OF_DATA = 0xFFFF;

// The next byte, 0 to 255, or -1 at the end of the data or on a read error.
inline int16_t channel_get(FileChannel* channel) {
  if (channel->position == channel->limit && channel_fill(channel) != 0) return -1;
  const uint16_t at = channel->position++;
  return far_read8(channel->buffer_segment, at);
}

// Stores one byte; -1 when the full buffer cannot be written out. The
// record is brought up to date before the byte goes into far memory, so that
// nothing of it has to be read again after that store.
inline int16_t channel_put(FileChannel* channel, uint8_t byte) {
  if (channel->position == channel->limit && channel_flush(channel) != 0) return -1;
  const uint16_t at = channel->position++;
  ++channel->count;
  far_write8(channel->buffer_segment, at, byte);
  return 0;
}
