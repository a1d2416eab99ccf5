// DOS services through int 21h.
#include "platform/pc.h"
#include "registers.h"

namespace {

// A call with DS and ES on the data segment; the error number on carry.
uint16_t error_of(const Registers& r) {
  // AX holds an error number only when carry is set; otherwise it is a result or leftover.
  return (r.flags & FLAG_CARRY) ? r.ax : uint16_t{DOS_OK};
}

uint16_t dos_call(Registers& r) {
  // Overwrites whatever the caller put in DS and ES, so calls that need another segment there go
  // to int21 directly.
  r.ds = r.es = program_data_segment();
  int21(&r);
  return error_of(r);
}

// Keeps the low 16 bits, the offset in the data segment; the pointer must therefore lead into that
// segment.
uint16_t near(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// A call that takes a name in DS:DX.
uint16_t name_call(uint16_t ax, const char* name, uint16_t cx = 0) {
  Registers r{};
  r.ax = ax;
  r.cx = cx;
  r.dx = near(name);
  return dos_call(r);
}

uint16_t handle_result(Registers& r, uint16_t* handle) {
  uint16_t error = dos_call(r);
  // On an error *handle keeps its old value.
  if (error == DOS_OK) *handle = r.ax;
  return error;
}

// Read (3Fh) or write (40h) between a handle and far memory.
uint16_t transfer(uint8_t function, uint16_t handle, uint16_t segment, uint16_t offset,
                  uint16_t count, uint16_t* moved) {
  Registers r{};
  r.ax = pair(function, 0);
  r.bx = handle;
  r.cx = count;
  r.dx = offset;
  // DS is the buffer's segment here, not the program's, which rules out dos_call. Success can
  // still move fewer bytes than asked: a read stops at the end of the file, a write when the disk
  // is full. Callers must compare *moved with count.
  r.ds = segment;
  r.es = program_data_segment();
  int21(&r);
  if (r.flags & FLAG_CARRY) return r.ax;
  *moved = r.ax;
  return DOS_OK;
}

// Allocate (48h) or resize (4Ah); DOS leaves the largest possible size in
// BX when it refuses for want of memory.
uint16_t memory_call(Registers& r, uint16_t* largest) {
  uint16_t error = DOS_OK;
  // ES is left as the caller set it, because dos_resize passes its block there. largest may be
  // null and is written only on the out-of-memory error.
  r.ds = program_data_segment();
  int21(&r);
  if (r.flags & FLAG_CARRY) {
    error = r.ax;
    if (error == DOS_ERR_NO_MEMORY && largest != nullptr) *largest = r.bx;
  }
  return error;
}

}  // namespace

// The searches put their results in this area, and dos_find_next continues from the state kept
// there. Set it before dos_find_first and leave it intact between calls.
void dos_set_dta(uint8_t* area) {
  Registers r{};
  r.ax = 0x1A00;
  r.dx = near(area);
  dos_call(r);
}

uint16_t dos_find_first(const char* pattern, uint16_t attributes) {
  return name_call(0x4E00, pattern, attributes);
}

uint16_t dos_find_next() {
  Registers r{};
  r.ax = 0x4F00;
  return dos_call(r);
}

// An existing file of this name is cut to zero length.
uint16_t dos_create(const char* name, uint16_t attributes, uint16_t* handle) {
  Registers r{};
  r.ax = 0x3C00;
  r.cx = attributes;
  r.dx = near(name);
  return handle_result(r, handle);
}

uint16_t dos_open(const char* name, uint8_t access, uint16_t* handle) {
  Registers r{};
  r.ax = pair(0x3D, access);
  r.dx = near(name);
  return handle_result(r, handle);
}

uint16_t dos_close(uint16_t handle) {
  Registers r{};
  r.ax = 0x3E00;
  r.bx = handle;
  return dos_call(r);
}

uint16_t dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                  uint16_t* moved) {
  return transfer(0x3F, handle, segment, offset, count, moved);
}

uint16_t dos_write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                   uint16_t* moved) {
  return transfer(0x40, handle, segment, offset, count, moved);
}

uint16_t dos_seek(uint16_t handle, uint8_t origin, uint32_t distance, uint32_t* position) {
  Registers r{};
  r.ax = pair(0x42, origin);
  r.bx = handle;
  // The distance is split across CX:DX: 0x00012345 goes as CX = 0x0001 and DX = 0x2345. A negative
  // distance in two's complement works from the current position (origin 1) or the end (origin 2).
  r.cx = static_cast<uint16_t>(distance >> 16);
  r.dx = static_cast<uint16_t>(distance);
  uint16_t error = dos_call(r);
  // The new position, counted from the start of the file, comes back in DX:AX.
  if (error == DOS_OK) *position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
  return error;
}

uint16_t dos_get_attributes(const char* name, uint16_t* attributes) {
  Registers r{};
  r.ax = 0x4300;
  r.dx = near(name);
  uint16_t error = dos_call(r);
  if (error == DOS_OK) *attributes = r.cx;
  return error;
}

uint16_t dos_set_attributes(const char* name, uint16_t attributes) {
  return name_call(0x4301, name, attributes);
}

uint16_t dos_set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
  Registers r{};
  r.ax = 0x5701;
  r.bx = handle;
  // DOS packs the time as hours, minutes and half seconds: 14:30:10 is 14 * 2048 + 30 * 32 + 5 =
  // 0x73C5.
  r.cx = time;
  r.dx = date;
  return dos_call(r);
}

uint16_t dos_make_dir(const char* name) {
  return name_call(0x3900, name);
}

uint16_t dos_change_dir(const char* name) {
  return name_call(0x3B00, name);
}

uint16_t dos_alloc(uint16_t paragraphs, uint16_t* segment, uint16_t* largest) {
  Registers r{};
  r.ax = 0x4800;
  // A paragraph is 16 bytes, so 0x1000 asks for 64 KB.
  r.bx = paragraphs;
  uint16_t error = memory_call(r, largest);
  if (error == DOS_OK) *segment = r.ax;
  return error;
}

uint16_t dos_free(uint16_t segment) {
  Registers r{};
  r.ax = 0x4900;
  r.ds = program_data_segment();
  // ES names the block to free, so dos_call, which would replace it with the data segment, is not
  // used.
  r.es = segment;
  int21(&r);
  return error_of(r);
}

uint16_t dos_resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  Registers r{};
  r.ax = 0x4A00;
  r.bx = paragraphs;
  r.es = segment;
  return memory_call(r, largest);
}

void dos_print(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  uint16_t moved;
  // Handle 1 is standard output, so the text follows a redirection. The result is dropped.
  dos_write(1, program_data_segment(), near(text), length, &moved);
}

void dos_exit(uint8_t status) {
  Registers r{};
  r.ax = pair(0x4C, status);
  dos_call(r);
  // DOS does not return from 4Ch; the loop keeps control from running past the function's end.
  for (;;) {
  }
}
