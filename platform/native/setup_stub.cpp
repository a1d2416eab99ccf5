// A stand-in for the product's setup program: it writes what it was started
// with and the state it finds into SETUPQZ.LOG at the root of the drive it
// was started from, and ends with status 7, a status of its own so that a
// caller's passing it on can be seen. One line each:
//   argc=<count>  arg<i>=<text>  env QZ5MARK=<value>  mode=<BIOS video mode>
//   cursor=<row>,<column>  (BIOS, page 0, from 0)
#include "platform/pc.h"
#include "start.h"

namespace {

constexpr uint16_t BIOS_DATA = 0x40;
constexpr uint16_t BIOS_VIDEO_MODE = 0x49;
constexpr uint16_t ENV_SEGMENT = 0x2C;
constexpr int SETUP_STUB_STATUS = 7;

char line[160];
uint16_t used;

void put(const char* text) {
  while (*text != 0 && used + 1u < sizeof line) line[used++] = *text++;
}

void put_number(unsigned value) {
  char digits[6];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0 && used + 1u < sizeof line) line[used++] = digits[--n];
}

void end_line(uint16_t handle) {
  put("\r\n");
  uint16_t moved;
  dos_write(handle, program_data_segment(),
            static_cast<uint16_t>(reinterpret_cast<uintptr_t>(line)), used, &moved);
  used = 0;
}

// The value of QZ5MARK in the environment, copied into line.
void put_mark() {
  uint16_t env = far_read16(program_prefix_segment(), ENV_SEGMENT);
  const char key[] = "QZ5MARK=";
  for (uint16_t at = 0; env != 0 && far_read8(env, at) != 0;) {
    uint16_t i = 0;
    while (key[i] != 0 && far_read8(env, at + i) == static_cast<uint8_t>(key[i])) ++i;
    if (key[i] == 0) {
      for (at += i; far_read8(env, at) != 0 && used + 3u < sizeof line; ++at)
        line[used++] = static_cast<char>(far_read8(env, at));
      return;
    }
    while (far_read8(env, at) != 0) ++at;
    ++at;
  }
}

}  // namespace

int native_main(int argc, const char* const* argv) {
  char name[] = "?:\\SETUPQZ.LOG";
  name[0] = (argv[0][0] != 0 && argv[0][1] == ':') ? argv[0][0] : 'C';
  uint16_t handle;
  if (dos_create(name, 0, &handle) != DOS_OK) return 1;
  put("argc=");
  put_number(static_cast<unsigned>(argc));
  end_line(handle);
  for (int i = 0; i < argc; ++i) {
    put("arg");
    put_number(static_cast<unsigned>(i));
    put("=");
    put(argv[i]);
    end_line(handle);
  }
  put("env QZ5MARK=");
  put_mark();
  end_line(handle);
  put("mode=");
  put_number(far_read8(BIOS_DATA, BIOS_VIDEO_MODE));
  end_line(handle);
  uint8_t row, column;
  bios_get_cursor_position(&row, &column);
  put("cursor=");
  put_number(row);
  put(",");
  put_number(column);
  end_line(handle);
  dos_close(handle);
  return SETUP_STUB_STATUS;
}
