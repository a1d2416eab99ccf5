// Running another program in this one's place. DOS cannot replace a running
// program, so this one shrinks its memory to its own image, starts the other
// with EXEC (4Bh/00) and, once it has ended, ends with its exit code
// (4Dh, 4Ch). Control comes back to the caller only when DOS cannot start
// the program.
#include "platform/pc.h"
#include "registers.h"
#include "start.h"

namespace {

constexpr uint16_t ENV_SEGMENT = 0x2C;   // prefix: environment segment
constexpr uint16_t DOS_ERR_FORMAT = 11;  // invalid format: here, a tail too long
constexpr uint8_t TAIL_MAX = 126;        // tail text before its carriage return

struct ExecBlock {
  uint16_t environment;
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

// An unopened file control block with a blank name.
struct BlankFcb {
  uint8_t drive = 0;
  char name[11] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  uint8_t rest[25] = {};
};

uint8_t tail[TAIL_MAX + 2];  // length byte, text, carriage return
BlankFcb fcb;
ExecBlock block;

uint16_t near(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// Arguments 1 onward, each after one blank. False when they do not fit.
bool build_tail(const char* const* args) {
  uint8_t length = 0;
  for (const char* const* a = args + 1; *a != nullptr; ++a) {
    if (length == TAIL_MAX) return false;
    tail[1 + length++] = ' ';
    for (const char* c = *a; *c != 0; ++c) {
      if (length == TAIL_MAX) return false;
      tail[1 + length++] = static_cast<uint8_t>(*c);
    }
  }
  tail[0] = length;
  tail[1 + length] = '\r';
  return true;
}

// The program's own block down to its image: code (for a .EXE), then the
// data segment up to the top of the stack.
void shrink_own_block() {
  uint16_t image = static_cast<uint16_t>((reinterpret_cast<uintptr_t>(__stack_top) + 15) >> 4);
  uint16_t below = program_data_segment() - program_prefix_segment();
  dos_resize(program_prefix_segment(), below + image, nullptr);
}

[[noreturn]] void exit_with_child_status() {
  Registers r{};
  r.ax = 0x4D00;
  r.ds = r.es = program_data_segment();
  int21(&r);
  dos_exit(low(r.ax));
}

}  // namespace

uint16_t program_chain(const char* path, const char* const* args) {
  if (!build_tail(args)) return DOS_ERR_FORMAT;
  uint16_t data = program_data_segment();
  block = {far_read16(program_prefix_segment(), ENV_SEGMENT),
           near(tail),
           data,
           near(&fcb),
           data,
           near(&fcb),
           data};
  shrink_own_block();
  Registers r{};
  r.ax = 0x4B00;
  r.dx = near(path);
  r.bx = near(&block);
  r.ds = r.es = data;
  int21(&r);
  if (r.flags & FLAG_CARRY) return r.ax;
  exit_with_child_status();
}
