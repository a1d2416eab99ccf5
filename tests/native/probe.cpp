// PROBE.COM (and PROBEX.EXE): checks the native seam against a real DOS and
// BIOS. Run as "PROBE X:  com" (or "PROBEX X:  exe") from C:\, X being a
// scratch drive, with a diskette in A:
// holding README.TXT. Writes one line per check to C:\PROBE.LOG ("ok NAME"
// or "FAIL NAME: got G, want W") and a last line "PROBE N passed, M
// failed". Leaves its scratch files in X:\PROBE.
#include "dosfile/file_copy.h"
#include "dosfile/mem_block.h"
#include "platform/native/start.h"
#include "platform/pc.h"

namespace {

uint16_t log_handle;
int passed, failed;
// The line being built. used counts its bytes and returns to 0 after each write; the text has no
// ending zero, as dos_write is given the length.
char line[100];
uint16_t used;

// Keeps the low 16 bits of the pointer, an offset that only means something together with
// program_data_segment(). Buffers on the stack, such as back in check_files, can be passed because
// the stack lies in that segment too.
uint16_t near(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// Drops what does not fit: copying stops once used is 97, so an overlong name or number is cut and
// cannot run past line.
void put(const char* text) {
  while (*text != 0 && used + 3u < sizeof line) line[used++] = *text++;
}
void put_number(uint32_t value) {
  char digits[10];
  int n = 0;
  // Digits come out lowest first, so 304 is stored as 4, 0, 3 and sent backwards below. The test
  // at the end lets 0 print one digit, and ten places hold the largest 32-bit value, 4294967295.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) {
    char c[2] = {digits[--n], 0};
    put(c);
  }
}
void flush_line() {
  put("\r\n");
  uint16_t moved;
  dos_write(log_handle, program_data_segment(), near(line), used, &moved);
  used = 0;
}

// Records one check: its name, and the value it got against the one wanted.
void expect(const char* name, uint32_t got, uint32_t want) {
  if (got == want) {
    ++passed;
    put("ok ");
    put(name);
  } else {
    ++failed;
    put("FAIL ");
    put(name);
    put(": got ");
    put_number(got);
    put(", want ");
    put_number(want);
  }
  flush_line();
}

uint16_t data() {
  return program_data_segment();
}

// Scratch paths on the drive named by argument 1: at(n, "A.TXT") gives
// "X:\\PROBE\\A.TXT" in one of four buffers.
char scratch_drive = 'C';
// The result points into a static buffer and stays good until the same slot is used again, so two
// paths needed at once take two slots from 0 to 3. The prefix is 9 characters, which leaves 30 for
// name and one for the ending zero.
const char* at(int slot, const char* name) {
  static char paths[4][40];
  char* p = paths[slot];
  const char prefix[] = "?:\\PROBE\\";
  int n = 0;
  for (const char* c = prefix; *c != 0; ++c) p[n++] = *c;
  p[0] = scratch_drive;
  // Steps back over the last backslash, so an empty name gives X:\PROBE, the form dos_make_dir is
  // given.
  if (*name == 0) --n;  // the directory itself
  while (*name != 0) p[n++] = *name++;
  p[n] = 0;
  return p;
}

// Leaves A.TXT behind with 11 bytes and a set date; check_attributes_and_find reads both back, so
// it has to run after this.
void check_files() {
  uint16_t h = 0, moved = 0;
  uint32_t position = 0;
  expect("open of a missing file gives 2", dos_open(at(0, "NONE.TXT"), DOS_ACCESS_READ, &h),
         DOS_ERR_FILE_NOT_FOUND);
  expect("open in a missing directory gives 3",
         dos_open(at(0, "NODIR\\X.TXT"), DOS_ACCESS_READ, &h), DOS_ERR_PATH_NOT_FOUND);
  expect("create", dos_create(at(0, "A.TXT"), 0, &h), DOS_OK);
  static char text[] = "native seam";
  expect("write from near memory", dos_write(h, data(), near(text), 11, &moved), DOS_OK);
  expect("write moved all bytes", moved, 11);
  expect("seek to the end", dos_seek(h, DOS_SEEK_END, 0, &position), DOS_OK);
  expect("seek reports the size", position, 11);
  // FFFFFFFBh is -5 as a signed 32-bit move: 11 - 5 = 6.
  expect("seek back from the end", dos_seek(h, DOS_SEEK_END, 0xFFFFFFFBu, &position), DOS_OK);
  expect("seek position after a negative move", position, 6);
  // DOS packs the time as hours, minutes and seconds halved, here 13:05:14, and the date as years
  // since 1980, month and day, here 9 March 1990.
  expect("set file time", dos_set_file_time(h, (13 << 11) | (5 << 5) | 7, (10 << 9) | (3 << 5) | 9),
         DOS_OK);
  expect("close", dos_close(h), DOS_OK);
  expect("close of a closed handle gives 6", dos_close(h), DOS_ERR_BAD_HANDLE);
  expect("open for reading", dos_open(at(0, "A.TXT"), DOS_ACCESS_READ, &h), DOS_OK);
  expect("write on a read-only handle gives 5", dos_write(h, data(), near(text), 1, &moved),
         DOS_ERR_ACCESS_DENIED);
  char back[16] = {};
  expect("read into near memory", dos_read(h, data(), near(back), 16, &moved), DOS_OK);
  expect("read moved the file's bytes", moved, 11);
  expect("read bytes match", back[0] == 'n' && back[10] == 'm', true);
  expect("read at the end moves 0", dos_read(h, data(), near(back), 16, &moved) | moved, 0);
  dos_close(h);
  expect("open with a bad access code gives 12", dos_open(at(0, "A.TXT"), 7, &h),
         DOS_ERR_BAD_ACCESS);
}

// Has to run before check_copy_from_diskette, whose COPY.TXT would also match *.TXT and make find
// next succeed.
void check_attributes_and_find() {
  uint16_t attributes = 0;
  expect("set read-only", dos_set_attributes(at(0, "A.TXT"), DOS_ATTR_READ_ONLY), DOS_OK);
  expect("get attributes", dos_get_attributes(at(0, "A.TXT"), &attributes), DOS_OK);
  expect("read-only bit kept", attributes & DOS_ATTR_READ_ONLY, DOS_ATTR_READ_ONLY);
  uint16_t h = 0;
  expect("open read-only file for writing gives 5",
         dos_open(at(0, "A.TXT"), DOS_ACCESS_READ_WRITE, &h), DOS_ERR_ACCESS_DENIED);
  // Lifts the protection again, since DOS refuses to create over a read-only file when the probe
  // is run another time.
  dos_set_attributes(at(0, "A.TXT"), 0);
  // DOS goes on using this address after the function returns, so the buffer is static. In a find
  // result the date is at offset 24, the size at 26 and the name at 30.
  static uint8_t dta[43];
  dos_set_dta(dta);
  expect("find first", dos_find_first(at(0, "*.TXT"), 0), DOS_OK);
  expect("found name", dta[30] == 'A' && dta[31] == '.', true);
  expect("found size", dta[26] | (dta[27] << 8), 11);
  // DOS keeps the time set through the handle; a drive that does not keep
  // dates shows its own.
  expect("found date (3 Oct 1990)", dta[24] | (dta[25] << 8), (10 << 9) | (3 << 5) | 9);
  expect("find next past the last gives 18", dos_find_next(), DOS_ERR_NO_MORE_FILES);
  expect("find first without a match gives 18 or 2",
         dos_find_first(at(0, "*.ZZZ"), 0) == DOS_ERR_NO_MORE_FILES ||
             dos_find_first(at(0, "*.ZZZ"), 0) == DOS_ERR_FILE_NOT_FOUND,
         true);
}

void check_directories() {
  expect("make directory", dos_make_dir(at(0, "SUB")), DOS_OK);
  expect("make an existing directory gives 5", dos_make_dir(at(0, "SUB")), DOS_ERR_ACCESS_DENIED);
  expect("make under a missing parent gives 3", dos_make_dir(at(0, "NODIR\\SUB")),
         DOS_ERR_PATH_NOT_FOUND);
  expect("change directory", dos_change_dir(at(0, "SUB")), DOS_OK);
  expect("change to a missing directory gives 3", dos_change_dir(at(0, "NONE")),
         DOS_ERR_PATH_NOT_FOUND);
  uint16_t h = 0;
  char relative[] = "?:R.TXT";  // in the drive's current directory
  relative[0] = scratch_drive;
  expect("create relative to the new directory", dos_create(relative, 0, &h), DOS_OK);
  dos_close(h);
  expect("file landed in the directory", dos_open(at(1, "SUB\\R.TXT"), 0, &h), DOS_OK);
  dos_close(h);
  char root[] = "?:\\";
  root[0] = scratch_drive;
  dos_change_dir(root);
}

void check_memory() {
  uint16_t paragraphs = 4095, segment = 0, largest = 0;
  expect("work block", mem_block_get(&paragraphs, &segment), 0);
  expect("work block lies above the program", segment > program_data_segment(), true);
  // 4095 paragraphs are 65520 bytes, FFF0h, so FFEEh is the last whole word of the block. Both
  // ends are written before either is read back.
  far_write16(segment, 0xFFEE, 0xA55A);
  far_write8(segment, 0, 0x42);
  expect("far word written and read back", far_read16(segment, 0xFFEE), 0xA55A);
  expect("far byte written and read back", far_read8(segment, 0), 0x42);
  uint16_t second = 0;
  expect("an oversized request gives 8", dos_alloc(0xFFFF, &second, &largest), DOS_ERR_NO_MEMORY);
  expect("the largest free block is reported", largest > 0 && largest < 0xA000, true);
  expect("the largest free block can be had", dos_alloc(largest, &second, &paragraphs), DOS_OK);
  expect("growing a block past free memory gives 8", dos_resize(segment, 0xFFFF, &largest),
         DOS_ERR_NO_MEMORY);
  expect("free", dos_free(second), DOS_OK);
  // DOS looks for a block's header one paragraph below its segment, here segment 0, where the
  // interrupt vectors lie.
  expect("free of a non-block gives 9", dos_free(0x0001), DOS_ERR_BAD_BLOCK);
  expect("work block given back", mem_block_free(segment), 0);
}

void check_missing_attributes() {
  uint16_t attributes = 0;
  expect("attributes of a missing file give 2", dos_get_attributes(at(0, "NONE.TXT"), &attributes),
         DOS_ERR_FILE_NOT_FOUND);
  expect("attributes of a missing file on A: give 2",
         dos_get_attributes("A:\\NONE.TXT", &attributes), DOS_ERR_FILE_NOT_FOUND);
  uint16_t h = 0;
  expect("open on A: relative", dos_open("A:README.TXT", DOS_ACCESS_READ, &h), DOS_OK);
  dos_close(h);
}

void check_copy_from_diskette() {
  uint16_t paragraphs = 4095, segment = 0;
  mem_block_get(&paragraphs, &segment);
  expect("copy from A: to the scratch drive",
         file_copy("A:README.TXT", at(0, "COPY.TXT"), segment, 0, 512), 0);
  mem_block_free(segment);
}

void check_bios() {
  bios_set_cursor_position(12, 34);
  uint8_t row = 0, column = 0;
  bios_get_cursor_position(&row, &column);
  // Joins row and column in one number, 12 * 100 + 34 = 1234; columns stay below 100, so the two
  // cannot run together.
  expect("cursor position set and read", row * 100 + column, 1234);
  bios_set_cursor_position_unguarded(3, 4);
  bios_get_cursor_position(&row, &column);
  expect("unguarded cursor position", row * 100 + column, 304);
  bios_set_cursor_type(6, 7);
  expect("cursor type in the BIOS data area", far_read16(0x40, 0x60), 0x0607);
  uint16_t key = 0;
  expect("no key waiting", bios_key_check(&key), false);
}

uint16_t ss_register() {
  uint16_t ss = 0;
  asm("movw %%ss, %0" : "=r"(ss));
  return ss;
}

void check_start_up(int argc, const char* const* argv) {
  expect("argument count", static_cast<uint32_t>(argc), 3);
  const char path[] = "C:\\PROBE";
  bool starts = true;
  // Compares just these 8 characters, so both C:\PROBE.COM and C:\PROBEX.EXE pass.
  for (int i = 0; path[i] != 0; ++i) starts = starts && argv[0][i] == path[i];
  expect("argument 0 is the program's path", starts, true);
  expect("argument 1", argv[1][1] == ':' && argv[1][2] == 0, true);
  // The two blanks must not make an empty argument between; com and exe are both three letters, so
  // the zero is at index 3.
  expect("argument 2 after several blanks", argv[2][0] != 0 && argv[2][3] == 0, true);
  expect("argument list ends with null", argv[argc] == nullptr, true);
  uint16_t ds = 0;
  asm("movw %%ds, %0" : "=r"(ds));
  expect("the data segment is DS", ds, program_data_segment());
  if (argv[2][0] == 'e') {
    expect("a .EXE's code lies between its prefix and its data",
           program_data_segment() > program_prefix_segment() + 16, true);
    expect("the stack is in the data segment", ss_register(), program_data_segment());
  } else {
    expect("a .COM's data segment is its prefix", program_prefix_segment(), program_data_segment());
  }
  expect("the prefix begins with int 20h", far_read16(program_prefix_segment(), 0), 0x20CD);
}

}  // namespace

int native_main(int argc, const char* const* argv) {
  if (argc > 1) scratch_drive = argv[1][0];
  // The result is not looked at, so a directory left by an earlier run does not stop the probe.
  dos_make_dir(at(0, ""));
  // Has to come before the checks, which all log. Exit code 2 means no log could be made, 1 that a
  // check failed, 0 that all passed.
  if (dos_create("C:\\PROBE.LOG", 0, &log_handle) != DOS_OK) return 2;
  check_start_up(argc, argv);
  check_files();
  check_attributes_and_find();
  check_directories();
  check_memory();
  check_missing_attributes();
  check_copy_from_diskette();
  check_bios();
  put("PROBE ");
  put_number(static_cast<uint32_t>(passed));
  put(" passed, ");
  put_number(static_cast<uint32_t>(failed));
  put(" failed");
  flush_line();
  dos_close(log_handle);
  dos_print("probe done\r\n");
  return failed == 0 ? 0 : 1;
}
