// The seam between the system and the PC under it.
//
// The system (installer, dosfile, codec, screen, input) includes nothing from
// outside itself but this header. Each function stands for one DOS or BIOS
// service or one piece of hardware access; the comment names it. Functions
// that can fail return DOS's error number (0 for success), exactly as DOS
// would. Far memory (the work block, video memory, the BIOS data area, the
// video ROM) is reached by segment and offset through the inline accessors of
// pc_far.h, which the build takes from the platform's own folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc_far.h"

// DOS error numbers that the system and the platforms use.
enum : uint16_t {
  DOS_OK = 0,
  DOS_ERR_FUNCTION = 1,       // invalid function
  DOS_ERR_FILE_NOT_FOUND = 2,
  DOS_ERR_PATH_NOT_FOUND = 3,
  DOS_ERR_TOO_MANY_OPEN = 4,  // no handle left
  DOS_ERR_ACCESS_DENIED = 5,
  DOS_ERR_BAD_HANDLE = 6,
  DOS_ERR_MCB_DESTROYED = 7,  // memory control blocks damaged
  DOS_ERR_NO_MEMORY = 8,
  DOS_ERR_BAD_BLOCK = 9,      // segment is not a memory block
  DOS_ERR_BAD_ACCESS = 12,    // invalid access code
  DOS_ERR_INVALID_DRIVE = 15,
  DOS_ERR_NO_MORE_FILES = 18,
  DOS_ERR_WRITE_PROTECT = 19,
};

// Access codes of the open service.
enum : uint8_t { DOS_ACCESS_READ = 0, DOS_ACCESS_WRITE = 1, DOS_ACCESS_READ_WRITE = 2 };

// Origins of the move-file-pointer service.
enum : uint8_t { DOS_SEEK_START = 0, DOS_SEEK_CURRENT = 1, DOS_SEEK_END = 2 };

// File attribute bits.
enum : uint16_t {
  DOS_ATTR_READ_ONLY = 0x01,
  DOS_ATTR_HIDDEN = 0x02,
  DOS_ATTR_SYSTEM = 0x04,
  DOS_ATTR_VOLUME = 0x08,
  DOS_ATTR_DIRECTORY = 0x10,
  DOS_ATTR_ARCHIVE = 0x20,
};

// ---- DOS services (int 21h) ----------------------------------------------
void dos_set_dta(uint8_t* area);  // int 21h/1Ah set the disk transfer area (near, in DS)
uint16_t dos_find_first(const char* pattern, uint16_t attributes);  // int 21h/4Eh find first
uint16_t dos_find_next();                                            // int 21h/4Fh find next
uint16_t dos_create(const char* name, uint16_t attributes, uint16_t* handle);  // int 21h/3Ch
uint16_t dos_open(const char* name, uint8_t access, uint16_t* handle);         // int 21h/3Dh
uint16_t dos_close(uint16_t handle);                                           // int 21h/3Eh
uint16_t dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                  uint16_t* moved);  // int 21h/3Fh read from handle into far memory
uint16_t dos_write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                   uint16_t* moved);  // int 21h/40h write to handle from far memory
uint16_t dos_seek(uint16_t handle, uint8_t origin, uint32_t distance,
                  uint32_t* position);  // int 21h/42h move file pointer
uint16_t dos_get_attributes(const char* name, uint16_t* attributes);  // int 21h/4300h
uint16_t dos_set_attributes(const char* name, uint16_t attributes);   // int 21h/4301h
uint16_t dos_set_file_time(uint16_t handle, uint16_t time, uint16_t date);  // int 21h/5701h
uint16_t dos_make_dir(const char* name);    // int 21h/39h
uint16_t dos_change_dir(const char* name);  // int 21h/3Bh
uint16_t dos_alloc(uint16_t paragraphs, uint16_t* segment,
                   uint16_t* largest);  // int 21h/48h; largest free block on error 8
uint16_t dos_free(uint16_t segment);    // int 21h/49h
uint16_t dos_resize(uint16_t segment, uint16_t paragraphs,
                    uint16_t* largest);  // int 21h/4Ah; largest possible size on error 8

// ---- Program start-up, output, exit and chaining --------------------------
uint16_t program_prefix_segment();  // the prefix segment recorded at start-up (int 21h/62h)
uint16_t program_data_segment();    // the program's data (and stack) segment, DS
void dos_print(const char* text);   // int 21h/40h on handle 1: the text, no line end added
[[noreturn]] void dos_exit(uint8_t status);  // int 21h/4Ch terminate with a status
// Runs the program at path (a DOS path with its extension) in this program's
// place, with args (argument 0 first, ended by a null) and this program's
// environment (int 21h/4Bh). Returns only when the program cannot be started:
// DOS's error, such as 2 for a missing file.
uint16_t program_chain(const char* path, const char* const* args);

// ---- BIOS video service (int 10h) -----------------------------------------
// Each of these keeps and restores the stack position around the call, except
// the one named unguarded.
void bios_set_video_mode(uint8_t mode);                     // int 10h/00h set mode
void bios_set_cursor_type(uint8_t start, uint8_t end);      // int 10h/01h set cursor type
void bios_set_cursor_position(uint8_t row, uint8_t column);  // int 10h/02h, page 0
void bios_set_cursor_position_unguarded(uint8_t row,
                                        uint8_t column);  // int 10h/02h, page 0, no stack guard
void bios_get_cursor_position(uint8_t* row, uint8_t* column);  // int 10h/03h, page 0

// ---- BIOS keyboard service (int 16h) --------------------------------------
uint16_t bios_key_wait();              // int 16h/00h wait for and take a key: scan code high, character low
bool bios_key_check(uint16_t* key);    // int 16h/01h: true (ZF clear) with the key left in the buffer

// ---- I/O ports and the interrupt flag -------------------------------------
uint8_t port_in(uint16_t port);               // in al, dx
void port_out(uint16_t port, uint8_t value);  // out dx, al
void cpu_disable_interrupts();                // cli
void cpu_enable_interrupts();                 // sti
