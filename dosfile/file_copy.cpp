/*
 * Copies one file over another by handle. The source is opened before the destination is touched,
 * so a missing source leaves the old destination intact. A read-only destination has its
 * attributes cleared so that the create can succeed, and the attributes it had go back on once the
 * contents are written and both handles are closed.
 */
#include "dosfile/file_copy.h"

#include "platform/pc.h"

namespace {

// Moves the whole source to the destination, one buffer-full at a time.
uint16_t copy_contents(uint16_t source, uint16_t destination, uint16_t buffer_segment,
                       uint16_t buffer_offset, uint16_t buffer_size) {
  for (;;) {
    uint16_t read = 0;
    if (uint16_t error = dos_read(source, buffer_segment, buffer_offset, buffer_size, &read)) {
      return error;
    }
    // Zero bytes read is the end: 10,000 bytes through a 4,096-byte buffer go as 4,096, 4,096 and
    // 1,808.
    if (read == 0) return 0;
    uint16_t written = 0;
    if (uint16_t error = dos_write(destination, buffer_segment, buffer_offset, read, &written)) {
      return error;
    }
    // DOS reports a full disk as success with a short count, so only this comparison catches it.
    if (written < read) return ERR_SHORT_WRITE;
  }
}

}  // namespace

uint16_t file_copy(const char* source, const char* destination, uint16_t buffer_segment,
                   uint16_t buffer_offset, uint16_t buffer_size) {
  uint16_t source_handle = 0;
  if (uint16_t error = dos_open(source, DOS_ACCESS_READ, &source_handle)) return error;

  uint16_t kept_attributes = 0;
  const uint16_t attribute_error = dos_get_attributes(destination, &kept_attributes);
  if (attribute_error == DOS_ERR_FILE_NOT_FOUND) {
    kept_attributes = 0;
  } else if (attribute_error != 0) {
    dos_close(source_handle);
    return attribute_error;
  } else if ((kept_attributes & DOS_ATTR_READ_ONLY) != 0) {
    if (uint16_t error = dos_set_attributes(destination, 0)) {
      dos_close(source_handle);
      return error;
    }
  }

  uint16_t destination_handle = 0;
  if (uint16_t error = dos_create(destination, 0, &destination_handle)) {
    dos_close(source_handle);
    return error;
  }
  const uint16_t status =
      copy_contents(source_handle, destination_handle, buffer_segment, buffer_offset, buffer_size);
  if (status != 0) {
    dos_close(destination_handle);
    dos_close(source_handle);
    return status;
  }
  dos_close(source_handle);
  dos_close(destination_handle);
  if (kept_attributes != 0) dos_set_attributes(destination, kept_attributes);
  return 0;
}
