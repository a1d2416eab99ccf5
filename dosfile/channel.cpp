#include "dosfile/channel.h"

FileChannel channel_table[CHANNEL_MAX];
uint16_t channel_open_count;

namespace {

FileChannel* first_free_slot() {
  for (FileChannel& slot : channel_table) {
    if (slot.handle == 0) return &slot;
  }
  return nullptr;
}

uint8_t fold_letter(uint8_t letter) {
  return static_cast<uint8_t>(letter & 0x5F);
}

void clear_slot(FileChannel* channel) {
  *channel = FileChannel{};
  --channel_open_count;
}

void note_error(FileChannel* channel, uint16_t error) {
  if (channel->first_error == 0) channel->first_error = error;
}

// Measures the file and, for I, goes back to its start and makes the first
// fill. The channel is open whatever this returns.
uint16_t prepare_reading(FileChannel* channel, uint8_t mode) {
  uint32_t length = 0;
  if (uint16_t error = dos_seek(channel->handle, DOS_SEEK_END, 0, &length)) return error;
  if (mode == 'A') return 0;
  channel->remaining = length;
  uint32_t start = 0;
  if (uint16_t error = dos_seek(channel->handle, DOS_SEEK_START, 0, &start)) return error;
  channel->position = channel->buffer_offset;
  channel->limit = channel->buffer_offset;
  const uint16_t fill = channel_fill(channel);
  return fill == CHANNEL_END_OF_DATA ? 0 : fill;
}

}  // namespace

uint16_t channel_open(uint8_t mode, const char* name, FileChannel** channel,
                      uint16_t buffer_segment, uint16_t buffer_offset, uint16_t buffer_size) {
  if (channel_open_count >= CHANNEL_MAX) return ERR_NO_CHANNEL;
  FileChannel* slot = first_free_slot();
  mode = fold_letter(mode);
  uint16_t handle = 0;
  // An input channel only reads, so it asks for reading alone: a read-only
  // file can then be read through it.
  const uint16_t error = mode == 'O'   ? dos_create(name, 0, &handle)
                         : mode == 'I' ? dos_open(name, DOS_ACCESS_READ, &handle)
                                       : dos_open(name, DOS_ACCESS_READ_WRITE, &handle);
  if (error != 0) return error;
  slot->handle = handle;
  slot->mode = mode;
  slot->buffer_segment = buffer_segment;
  slot->buffer_offset = buffer_offset;
  slot->buffer_size = buffer_size;
  slot->position = buffer_offset;
  slot->limit = static_cast<uint16_t>(buffer_offset + buffer_size);
  ++channel_open_count;
  *channel = slot;
  if (mode == 'O') return 0;
  return prepare_reading(slot, mode);
}

uint16_t channel_fill(FileChannel* channel) {
  if (channel->remaining == 0) return CHANNEL_END_OF_DATA;
  // No more than the file held at open, even if it has grown since.
  const uint16_t asked =
      channel->remaining < channel->buffer_size ? static_cast<uint16_t>(channel->remaining)
                                                : channel->buffer_size;
  uint16_t moved = 0;
  const uint16_t error =
      dos_read(channel->handle, channel->buffer_segment, channel->buffer_offset, asked, &moved);
  if (error != 0) {
    note_error(channel, error);
    return error;
  }
  channel->count = moved;
  channel->remaining -= moved;
  channel->position = channel->buffer_offset;
  channel->limit = static_cast<uint16_t>(channel->buffer_offset + moved);
  return moved == 0 ? CHANNEL_END_OF_DATA : 0;
}

uint16_t channel_flush(FileChannel* channel) {
  if (channel->first_error != 0) return channel->first_error;  // the file is already short
  uint16_t moved = 0;
  const uint16_t error = dos_write(channel->handle, channel->buffer_segment, channel->buffer_offset,
                                   channel->count, &moved);
  if (error == 0 && moved == channel->count) {
    channel->count = 0;
    channel->position = channel->buffer_offset;
    return 0;
  }
  // A failed or short write (0 bytes included) leaves a gap no later write
  // can fill: the waiting bytes are given up, and the channel takes no more,
  // each later put failing at once without going to DOS again.
  note_error(channel, error != 0 ? error : ERR_SHORT_WRITE);
  channel->count = 0;
  channel->position = channel->buffer_offset;
  channel->limit = channel->buffer_offset;
  return channel->first_error;
}

uint16_t channel_close(FileChannel* channel) {
  // A write channel reports its first failed write, this last one's or an
  // earlier one's, before the close's own result.
  uint16_t write_error = 0;
  if (channel->mode != 'I' && channel->count != 0) channel_flush(channel);
  if (channel->mode != 'I') write_error = channel->first_error;
  const uint16_t handle = channel->handle;
  clear_slot(channel);
  const uint16_t close_error = dos_close(handle);
  return write_error != 0 ? write_error : close_error;
}

uint16_t channel_open_update(uint8_t mode, const char* name, FileChannel** channel) {
  if (channel_open_count >= CHANNEL_MAX) return ERR_NO_CHANNEL;
  FileChannel* slot = first_free_slot();
  uint16_t handle = 0;
  const uint16_t error = fold_letter(mode) == 'N' ? dos_create(name, 0, &handle)
                                                  : dos_open(name, DOS_ACCESS_READ_WRITE, &handle);
  if (error != 0) return error;
  slot->handle = handle;
  ++channel_open_count;
  *channel = slot;
  return 0;
}

uint16_t channel_close_update(FileChannel* channel) {
  const uint16_t handle = channel->handle;
  clear_slot(channel);
  return dos_close(handle);
}
