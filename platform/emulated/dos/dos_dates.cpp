#include "dos/dos_dates.h"

#include "dos/dos_files.h"
#include "host_calendar.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace dosdate {

Words from_host(std::time_t time) {
  const CalendarTime local = calendar_time(time);
  if (local.year < 1980) return {0, (0 << 9) | (1 << 5) | 1};
  if (local.year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  const auto time_word =
      static_cast<uint16_t>((local.hour << 11) | (local.minute << 5) | (local.second / 2));
  const auto date_word =
      static_cast<uint16_t>(((local.year - 1980) << 9) | (local.month << 5) | local.day);
  return {time_word, date_word};
}

std::time_t to_host(Words words) {
  return host_time({(words.date >> 9) + 1980, (words.date >> 5) & 0x0F, words.date & 0x1F,
                    words.time >> 11, (words.time >> 5) & 0x3F, (words.time & 0x1F) * 2});
}

}  // namespace dosdate

void DosFiles::apply_stamp(const Handle& file) const {
  file.file->set_modified(dosdate::to_host({file.time, file.date}));
}

uint16_t DosFiles::set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
  if (uint16_t fault = machine_.faults.take(Service::set_file_time)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  if (h->kind == Handle::Kind::device) return 0;
  if (h->medium->write_protected()) return DOS_ERR_WRITE_PROTECT;
  h->stamped = true;
  h->time = time;
  h->date = date;
  apply_stamp(*h);
  return 0;
}

}  // namespace emu
