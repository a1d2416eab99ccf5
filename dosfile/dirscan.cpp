/*
 * Runs a DOS directory search through one static transfer area and unpacks each hit's time, date
 * and attribute bits in place. The first search hands out a pointer into that area, and later
 * successful ones refresh the same record, so a caller copies what it wants to keep. Only one scan
 * can be live at a time. Setting a file's stamp packs the same fields back for DOS.
 */
#include "dosfile/dirscan.h"

namespace {

// DOS's find transfer area with the entry record over its last two fields.
struct __attribute__((packed)) TransferArea {
  uint8_t reserved[21];  // DOS's own state of the scan
  uint8_t attribute;
  uint16_t time;
  uint16_t date;
  DirEntry entry;  // size and name are DOS's; the rest is unpacked here
};
// Of the 55 bytes, the six stamp bytes and six flags lie past DOS's 43, so unpacking spares the
// scan state.
static_assert(sizeof(TransferArea) - sizeof(FileStamp) - 6 == 43);

TransferArea scan_area;

void choose_area() {
  dos_set_dta(reinterpret_cast<uint8_t*>(&scan_area));
}

uint8_t bit(uint8_t attribute, unsigned number) {
  return static_cast<uint8_t>((attribute >> number) & 1);
}

}  // namespace

void dir_unpack_entry() {
  const uint16_t time = scan_area.time;
  const uint16_t date = scan_area.date;
  FileStamp& stamp = scan_area.entry.stamp;
  stamp.hour = static_cast<uint8_t>(time >> 11);
  stamp.minute = static_cast<uint8_t>((time >> 5) & 0x3F);
  stamp.second = static_cast<uint8_t>((time & 0x1F) * 2);
  stamp.day = static_cast<uint8_t>(date & 0x1F);
  stamp.month = static_cast<uint8_t>((date >> 5) & 0x0F);
  // The field counts from 1980: 25 gives 105, stored as 5 for 2005.
  uint8_t year = static_cast<uint8_t>((date >> 9) + 80);
  if (year >= 100) year = static_cast<uint8_t>(year - 100);
  stamp.year = year;
  const uint8_t attribute = scan_area.attribute;
  DirEntry& entry = scan_area.entry;
  entry.read_only = bit(attribute, 0);
  entry.hidden = bit(attribute, 1);
  entry.system = bit(attribute, 2);
  entry.volume_label = bit(attribute, 3);
  entry.directory = bit(attribute, 4);
  entry.archive = bit(attribute, 5);
}

uint16_t dir_find_first(const char* pattern, uint16_t attributes, DirEntry** entry) {
  choose_area();
  if (uint16_t error = dos_find_first(pattern, attributes)) return error;
  dir_unpack_entry();
  *entry = &scan_area.entry;
  return 0;
}

uint16_t dir_find_next() {
  // DOS continues from the state in the current transfer area, so it must be this one again.
  choose_area();
  if (uint16_t error = dos_find_next()) return error;
  dir_unpack_entry();
  return 0;
}

uint16_t file_set_stamp(FileChannel* channel, const FileStamp* stamp) {
  // 80 to 99 mean 19xx, lower values 20xx: 5 becomes 2005, packed as 25.
  const unsigned calendar_year =
      (stamp->year >= 80 && stamp->year <= 99) ? 1900u + stamp->year : 2000u + stamp->year;
  const auto date = static_cast<uint16_t>((((calendar_year - 1980) & 0x7F) << 9) |
                                          ((stamp->month & 0x0F) << 5) | (stamp->day & 0x1F));
  const auto time = static_cast<uint16_t>(
      ((stamp->hour & 0x1F) << 11) | ((stamp->minute & 0x3F) << 5) | ((stamp->second / 2) & 0x1F));
  return dos_set_file_time(channel->handle, time, date);
}
