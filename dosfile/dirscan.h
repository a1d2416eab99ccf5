// Directory scan with unpacked dates, times and attributes, and setting a
// file's date and time from the same unpacked form.
#pragma once

#include <cstdint>

#include "dosfile/channel.h"

struct FileStamp {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;  // even
  uint8_t month;
  uint8_t day;
  uint8_t year;  // calendar year - 1900, less 100 if that is 100 or more
};
static_assert(sizeof(FileStamp) == 6);

// The found entry. Its size and name are the transfer area's last two
// fields, so the record is packed to lie over them byte for byte.
struct __attribute__((packed)) DirEntry {
  uint32_t size;
  char name[13];
  FileStamp stamp;
  uint8_t read_only;
  uint8_t hidden;
  uint8_t system;
  uint8_t volume_label;
  uint8_t directory;
  uint8_t archive;
};

static_assert(sizeof(DirEntry) == 29);

uint16_t dir_find_first(const char* pattern, uint16_t attributes, DirEntry** entry);
uint16_t dir_find_next();
void dir_unpack_entry();
uint16_t file_set_stamp(FileChannel* channel, const FileStamp* stamp);
