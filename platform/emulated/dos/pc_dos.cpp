// The seam's DOS, program and memory services, carried out by the current
// emulated machine; each call is traced when the machine has a trace.
#include <string>

#include "machine.h"
#include "platform/pc.h"

using emu::Machine;
using emu::Trace;
using emu::current_trace;

namespace {

// Asks for the current machine on each call and keeps no reference, so the services follow a
// change of machine.
emu::DosFiles& files() {
  return Machine::current().files;
}
emu::DosMemory& memory() {
  return Machine::current().dos_memory;
}
// The result of a call that gives a value when it succeeds.
std::string outcome(uint16_t error, const std::string& value) {
  // The caller builds value before this decides, so on a failed call the out parameter behind it
  // is still read: its pointer has to be valid even then.
  return error == 0 ? value : Trace::error(error);
}

// The transfer area's found name, for find first and next.
std::string found(uint16_t error) {
  // The name is that of the latest search, so this has to run right after the find, and it asks
  // for the name only when the find succeeded.
  if (error != 0) return Trace::error(error);
  return "ok " + files().found_name();
}

}  // namespace

void dos_set_dta(uint8_t* area) {
  files().set_dta(area);
  // set_dta's result, if any, is not looked at, so the trace has a fixed "ok".
  if (Trace* t = current_trace()) t->call("int 21h/1Ah set transfer area", "", "ok");
}
uint16_t dos_find_first(const char* pattern, uint16_t attributes) {
  // The search runs before the trace is looked at, so a machine without a trace does the same work
  // and only the text is saved.
  const uint16_t error = files().find_first(pattern, attributes);
  if (Trace* t = current_trace()) {
    t->call("int 21h/4Eh find first", Trace::text(pattern) + " attributes=" + Trace::hex(attributes),
            found(error));
  }
  return error;
}
// Takes no pattern: it goes on from the search that dos_find_first began, so that call has to come
// first.
uint16_t dos_find_next() {
  const uint16_t error = files().find_next();
  if (Trace* t = current_trace()) t->call("int 21h/4Fh find next", "", found(error));
  return error;
}
uint16_t dos_create(const char* name, uint16_t attributes, uint16_t* handle) {
  const uint16_t error = files().create(name, attributes, handle);
  if (Trace* t = current_trace()) {
    t->call("int 21h/3Ch create", Trace::text(name) + " attributes=" + Trace::hex(attributes),
            outcome(error, "handle=" + std::to_string(*handle)));
  }
  return error;
}
uint16_t dos_open(const char* name, uint8_t access, uint16_t* handle) {
  const uint16_t error = files().open(name, access, handle);
  if (Trace* t = current_trace()) {
    t->call("int 21h/3Dh open", Trace::text(name) + " access=" + Trace::hex(access),
            outcome(error, "handle=" + std::to_string(*handle)));
  }
  return error;
}
uint16_t dos_close(uint16_t handle) {
  const uint16_t error = files().close(handle);
  // A close has no value to show; Trace::error gets the code even when it is 0.
  if (Trace* t = current_trace()) t->call("int 21h/3Eh close", "handle=" + std::to_string(handle), Trace::error(error));
  return error;
}
uint16_t dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                  uint16_t* moved) {
  const uint16_t error = files().read(handle, segment, offset, count, moved);
  if (Trace* t = current_trace()) {
    // The address is in the emulated memory, shown as segment:offset with four hex digits each.
    // count and moved are both shown, since DOS reports a read cut short by the end of the file as
    // a success with fewer bytes.
    t->call("int 21h/3Fh read",
            "handle=" + std::to_string(handle) + " to=" + Trace::hex(segment, 4) + ":" +
                Trace::hex(offset, 4) + " count=" + std::to_string(count),
            outcome(error, "moved=" + std::to_string(*moved)));
  }
  return error;
}
uint16_t dos_write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                   uint16_t* moved) {
  const uint16_t error = files().write(handle, segment, offset, count, moved);
  if (Trace* t = current_trace()) {
    // A full disk is no error in DOS either: moved below count is the sign of it.
    t->call("int 21h/40h write",
            "handle=" + std::to_string(handle) + " from=" + Trace::hex(segment, 4) + ":" +
                Trace::hex(offset, 4) + " count=" + std::to_string(count),
            outcome(error, "moved=" + std::to_string(*moved)));
  }
  return error;
}
uint16_t dos_seek(uint16_t handle, uint8_t origin, uint32_t distance, uint32_t* position) {
  const uint16_t error = files().seek(handle, origin, distance, position);
  if (Trace* t = current_trace()) {
    // distance is unsigned, so a step back shows as its 32-bit complement: -1 reads 4294967295.
    // origin is promoted to int and prints as a number, not as a character.
    t->call("int 21h/42h seek",
            "handle=" + std::to_string(handle) + " origin=" + std::to_string(origin) +
                " distance=" + std::to_string(distance),
            outcome(error, "position=" + std::to_string(*position)));
  }
  return error;
}
uint16_t dos_get_attributes(const char* name, uint16_t* attributes) {
  const uint16_t error = files().get_attributes(name, attributes);
  if (Trace* t = current_trace()) {
    t->call("int 21h/4300h get attributes", Trace::text(name),
            outcome(error, "attributes=" + Trace::hex(*attributes)));
  }
  return error;
}
uint16_t dos_set_attributes(const char* name, uint16_t attributes) {
  const uint16_t error = files().set_attributes(name, attributes);
  if (Trace* t = current_trace()) {
    t->call("int 21h/4301h set attributes",
            Trace::text(name) + " attributes=" + Trace::hex(attributes), Trace::error(error));
  }
  return error;
}
uint16_t dos_set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
  const uint16_t error = files().set_file_time(handle, time, date);
  if (Trace* t = current_trace()) {
    // Both words are packed bit fields, hence hex: 12:00 is 12 << 11, or 6000h.
    t->call("int 21h/5701h set date and time",
            "handle=" + std::to_string(handle) + " time=" + Trace::hex(time, 4) +
                " date=" + Trace::hex(date, 4),
            Trace::error(error));
  }
  return error;
}
uint16_t dos_make_dir(const char* name) {
  const uint16_t error = files().make_dir(name);
  if (Trace* t = current_trace()) t->call("int 21h/39h make directory", Trace::text(name), Trace::error(error));
  return error;
}
uint16_t dos_change_dir(const char* name) {
  const uint16_t error = files().change_dir(name);
  if (Trace* t = current_trace()) t->call("int 21h/3Bh change directory", Trace::text(name), Trace::error(error));
  return error;
}

uint16_t dos_alloc(uint16_t paragraphs, uint16_t* segment, uint16_t* largest) {
  const uint16_t error = memory().alloc(paragraphs, segment, largest);
  if (Trace* t = current_trace()) {
    // alloc sets *segment only on success and *largest only with DOS_ERR_NO_MEMORY, so each is
    // shown on its own side. After another error the figure is whatever the caller had stored
    // there.
    t->call("int 21h/48h allocate", "paragraphs=" + Trace::hex(paragraphs, 4),
            error == 0 ? "segment=" + Trace::hex(*segment, 4)
                       : Trace::error(error) + " largest=" + Trace::hex(*largest, 4));
  }
  return error;
}
uint16_t dos_free(uint16_t segment) {
  const uint16_t error = memory().free(segment);
  if (Trace* t = current_trace()) t->call("int 21h/49h free", "segment=" + Trace::hex(segment, 4), Trace::error(error));
  return error;
}
uint16_t dos_resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  const uint16_t error = memory().resize(segment, paragraphs, largest);
  if (Trace* t = current_trace()) {
    // When memory is short, largest tells how far the block could have grown, which a caller can
    // ask for next.
    t->call("int 21h/4Ah resize",
            "segment=" + Trace::hex(segment, 4) + " paragraphs=" + Trace::hex(paragraphs, 4),
            error == 0 ? "ok" : Trace::error(error) + " largest=" + Trace::hex(*largest, 4));
  }
  return error;
}

// A constant of the memory layout, the same for every machine, so no current machine is needed and
// nothing is traced.
uint16_t program_prefix_segment() {
  return emu::DosMemory::prefix_segment;
}
uint16_t program_data_segment() {
  return emu::DosMemory::data_segment;
}
void dos_print(const char* text) {
  if (Trace* t = current_trace()) t->call("int 21h/40h print", Trace::text(text), "ok");
  Machine::current().program.print(text);
}
// Never returns: in a run started by run_install_entry the ProgramExit unwinds to there and
// becomes an exited result with this status. The trace and release_kept therefore come before the
// throw.
void dos_exit(uint8_t status) {
  if (Trace* t = current_trace()) t->call("int 21h/4Ch exit", "status=" + std::to_string(status), "ends");
  files().release_kept();
  throw emu::ProgramExit{status};
}
uint16_t program_chain(const char* path, const char* const* args) {
  // Written first because chain can leave by an exception, such as the ProgramChained that
  // run_install_entry catches, and then the second trace below is not reached. args has to end
  // with a null pointer, which stops the loop.
  if (Trace* t = current_trace()) {
    std::string arguments = Trace::text(path);
    for (const char* const* arg = args; *arg != nullptr; ++arg) arguments += " " + Trace::text(*arg);
    t->call("int 21h/4Bh start program", arguments, "starting");
  }
  const uint16_t error = Machine::current().program.chain(path, args);
  if (Trace* t = current_trace()) t->call("int 21h/4Bh start program", Trace::text(path), Trace::error(error));
  return error;
}
