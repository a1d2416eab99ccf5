#include "dos/dos_dates.h"

#include "dos/dos_files.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace dosdate {

Words from_host(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  const int year = local.tm_year + 1900;
  if (year < 1980) return {0, (0 << 9) | (1 << 5) | 1};
  if (year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  const auto time_word =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  const auto date_word =
      static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return {time_word, date_word};
}

std::time_t to_host(Words words) {
  std::tm local{};
  local.tm_year = (words.date >> 9) + 80;
  local.tm_mon = ((words.date >> 5) & 0x0F) - 1;
  local.tm_mday = words.date & 0x1F;
  local.tm_hour = words.time >> 11;
  local.tm_min = (words.time >> 5) & 0x3F;
  local.tm_sec = (words.time & 0x1F) * 2;
  local.tm_isdst = -1;  // whatever daylight saving time says for that day
  return std::mktime(&local);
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
