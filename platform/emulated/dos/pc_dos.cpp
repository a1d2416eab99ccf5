// The seam's DOS, program and memory services, carried out by the current
// emulated machine.
#include "machine.h"
#include "platform/pc.h"

using emu::Machine;

namespace {
emu::DosFiles& files() {
  return Machine::current().files;
}
emu::DosMemory& memory() {
  return Machine::current().dos_memory;
}
}  // namespace

void dos_set_dta(uint8_t* area) {
  files().set_dta(area);
}
uint16_t dos_find_first(const char* pattern, uint16_t attributes) {
  return files().find_first(pattern, attributes);
}
uint16_t dos_find_next() {
  return files().find_next();
}
uint16_t dos_create(const char* name, uint16_t attributes, uint16_t* handle) {
  return files().create(name, attributes, handle);
}
uint16_t dos_open(const char* name, uint8_t access, uint16_t* handle) {
  return files().open(name, access, handle);
}
uint16_t dos_close(uint16_t handle) {
  return files().close(handle);
}
uint16_t dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                  uint16_t* moved) {
  return files().read(handle, segment, offset, count, moved);
}
uint16_t dos_write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                   uint16_t* moved) {
  return files().write(handle, segment, offset, count, moved);
}
uint16_t dos_seek(uint16_t handle, uint8_t origin, uint32_t distance, uint32_t* position) {
  return files().seek(handle, origin, distance, position);
}
uint16_t dos_get_attributes(const char* name, uint16_t* attributes) {
  return files().get_attributes(name, attributes);
}
uint16_t dos_set_attributes(const char* name, uint16_t attributes) {
  return files().set_attributes(name, attributes);
}
uint16_t dos_set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
  return files().set_file_time(handle, time, date);
}
uint16_t dos_make_dir(const char* name) {
  return files().make_dir(name);
}
uint16_t dos_change_dir(const char* name) {
  return files().change_dir(name);
}

uint16_t dos_alloc(uint16_t paragraphs, uint16_t* segment, uint16_t* largest) {
  return memory().alloc(paragraphs, segment, largest);
}
uint16_t dos_free(uint16_t segment) {
  return memory().free(segment);
}
uint16_t dos_resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  return memory().resize(segment, paragraphs, largest);
}

uint16_t program_prefix_segment() {
  return emu::DosMemory::prefix_segment;
}
uint16_t program_data_segment() {
  return emu::DosMemory::data_segment;
}
void dos_print(const char* text) {
  Machine::current().program.print(text);
}
void dos_exit(uint8_t status) {
  throw emu::ProgramExit{status};
}
uint16_t program_chain(const char* path, const char* const* args) {
  return Machine::current().program.chain(path, args);
}
