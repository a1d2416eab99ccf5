/*
 * Stamps an open file with DOS date and time words and keeps them in its handle, so that close can
 * apply them again after later writes.
 */
#include "dos/dos_dates.h"
#include "dos/dos_files.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

void DosFiles::apply_stamp(const Handle& file) const {
  file.file->set_modified(dosdate::to_host({file.time, file.date}));
}

uint16_t DosFiles::set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
  if (uint16_t fault = machine_.faults.take(Service::set_file_time)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  // A device handle has no medium, so this test must come before the next one.
  if (h->kind == Handle::Kind::device) return 0;
  if (h->medium->write_protected()) return DOS_ERR_WRITE_PROTECT;
  h->stamped = true;
  h->time = time;
  h->date = date;
  apply_stamp(*h);
  return 0;
}

}  // namespace emu
