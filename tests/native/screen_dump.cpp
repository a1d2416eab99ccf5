// Reads a screen saved by the key feeder (FEED.COM): 4000 bytes from
// B000:0000, 4000 from B800:0000, then 26 bytes of BIOS video state from
// 0040:0049.
//   screen_dump text FILE b000|b800   the 25 rows as UTF-8, one a line
//   screen_dump cells FILE b000|b800  each row as UTF-8, then its 80
//                                     attribute bytes in hex
//   screen_dump state FILE            "mode=M cursor=R,C" (BIOS, from 0)
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bios/cp437.h"

namespace {

constexpr size_t PAGE = 4000;
constexpr size_t STATE = 2 * PAGE;
constexpr size_t SIZE = STATE + 26;

int usage() {
  std::fputs("usage: screen_dump text|cells FILE b000|b800 | screen_dump state FILE\n", stderr);
  return 2;
}

void print_rows(const std::vector<uint8_t>& dump, size_t page, bool attributes) {
  for (size_t row = 0; row < 25; ++row) {
    std::string bytes;
    for (size_t column = 0; column < 80; ++column) {
      bytes.push_back(static_cast<char>(dump[page + (row * 80 + column) * 2]));
    }
    std::printf("%s\n", emu::cp437_to_utf8(bytes).c_str());
    if (!attributes) continue;
    for (size_t column = 0; column < 80; ++column) {
      std::printf("%02x", dump[page + (row * 80 + column) * 2 + 1]);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<uint8_t> dump{std::istreambuf_iterator<char>(in), {}};
  if (dump.size() != SIZE) {
    std::fprintf(stderr, "screen_dump: %s holds %zu bytes, not %zu\n", argv[2], dump.size(), SIZE);
    return 1;
  }
  if ((command == "text" || command == "cells") && argc == 4) {
    const std::string segment = argv[3];
    if (segment != "b000" && segment != "b800") return usage();
    print_rows(dump, segment == "b000" ? 0 : PAGE, command == "cells");
    return 0;
  }
  if (command == "state" && argc == 3) {
    // 0049h mode; 0050h and 0051h the column and row of page 0's cursor.
    std::printf("mode=%u cursor=%u,%u\n", dump[STATE], dump[STATE + 8], dump[STATE + 7]);
    return 0;
  }
  return usage();
}
