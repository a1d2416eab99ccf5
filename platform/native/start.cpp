// Start-up in C++: the argument list from the command tail and the
// environment, the static constructors, then the program.
#include "start.h"

#include "platform/pc.h"

extern "C" {
uint16_t native_prefix_segment;
uint16_t native_data_segment;
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
[[noreturn]] void native_start();
}

namespace {

constexpr uint16_t TAIL_LENGTH = 0x80;  // prefix: command tail length byte
constexpr uint16_t TAIL_TEXT = 0x81;    // prefix: the tail itself
constexpr uint16_t ENV_SEGMENT = 0x2C;  // prefix: environment segment
constexpr int MAX_ARGS = 65;            // argument 0 and the 64 words a tail can hold

char program_name[128];
char tail[128];
const char* args[MAX_ARGS + 1];

// Argument 0: the program's path after the environment's strings (DOS 3 and
// later), or empty when the environment has none.
void read_program_name() {
  uint16_t env = far_read16(native_prefix_segment, ENV_SEGMENT);
  if (env == 0) return;
  uint16_t at = 0;
  while (far_read8(env, at) != 0) {  // each NAME=value, then an empty one
    while (far_read8(env, at) != 0) ++at;
    ++at;
  }
  ++at;
  if (far_read16(env, at) == 0) return;  // the count of strings that follow
  at += 2;
  for (uint16_t i = 0; i + 1u < sizeof program_name; ++i) {
    char c = static_cast<char>(far_read8(env, at + i));
    program_name[i] = c;
    if (c == 0) break;
  }
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The command tail split at blanks, in place.
int split_tail() {
  uint8_t length = far_read8(native_prefix_segment, TAIL_LENGTH);
  if (length > 127) length = 127;
  for (uint8_t i = 0; i < length; ++i) {
    char c = static_cast<char>(far_read8(native_prefix_segment, TAIL_TEXT + i));
    if (c == '\r') break;
    tail[i] = c;
  }
  args[0] = program_name;
  int count = 1;
  char* p = tail;
  while (*p != 0 && count < MAX_ARGS) {
    while (is_blank(*p)) *p++ = 0;
    if (*p == 0) break;
    args[count++] = p;
    while (*p != 0 && !is_blank(*p)) ++p;
  }
  args[count] = nullptr;
  return count;
}

}  // namespace

void native_start() {
  for (auto** f = __init_array_start; f != __init_array_end; ++f) (*f)();
  read_program_name();
  int argc = split_tail();
  dos_exit(static_cast<uint8_t>(native_main(argc, args)));
}

uint16_t program_prefix_segment() {
  return native_prefix_segment;
}
uint16_t program_data_segment() {
  return native_data_segment;
}
