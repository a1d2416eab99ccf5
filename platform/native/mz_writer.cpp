// Writes a small-model DOS .EXE: an MZ header in front of the flat image
// that exe.ld lays out (code from offset 0, the data segment from paragraph
// __data_paragraph). The entry is CS:IP = 0:_start and SS:SP the data
// segment and __stack_top; no relocations are needed, since the start-up
// takes the data segment from SS.
//   qz5_mz_writer PROGRAM.elf IMAGE.bin PROGRAM.EXE
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

template <typename T>
T at(const Bytes& file, size_t offset) {
  if (offset + sizeof(T) > file.size()) throw std::runtime_error("truncated ELF file");
  T value;
  std::memcpy(&value, file.data() + offset, sizeof value);
  return value;
}

// The values of the ELF file's global symbols.
std::map<std::string, uint32_t> symbols(const Bytes& elf) {
  const auto header = at<Elf32_Ehdr>(elf, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS32)
    throw std::runtime_error("not a 32-bit ELF file");
  std::map<std::string, uint32_t> found;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const auto section = at<Elf32_Shdr>(elf, header.e_shoff + i * header.e_shentsize);
    if (section.sh_type != SHT_SYMTAB) continue;
    const auto names = at<Elf32_Shdr>(elf, header.e_shoff + section.sh_link * header.e_shentsize);
    for (size_t s = 0; s + sizeof(Elf32_Sym) <= section.sh_size; s += sizeof(Elf32_Sym)) {
      const auto symbol = at<Elf32_Sym>(elf, section.sh_offset + s);
      const size_t name = names.sh_offset + symbol.st_name;
      if (name >= elf.size()) throw std::runtime_error("bad symbol name");
      found[reinterpret_cast<const char*>(elf.data() + name)] = symbol.st_value;
    }
  }
  return found;
}

uint32_t symbol(const std::map<std::string, uint32_t>& table, const char* name) {
  auto it = table.find(name);
  if (it == table.end()) throw std::runtime_error(std::string("no symbol ") + name);
  return it->second;
}

void put16(Bytes& out, size_t offset, uint32_t value) {
  if (value > 0xFFFF) throw std::runtime_error("header field out of range");
  out[offset] = static_cast<uint8_t>(value);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

constexpr uint32_t HEADER_PARAGRAPHS = 2;

Bytes exe_file(const Bytes& image, uint32_t data_paragraph, uint32_t stack_top, uint32_t entry) {
  const uint32_t file_size = HEADER_PARAGRAPHS * 16 + static_cast<uint32_t>(image.size());
  const uint32_t memory = data_paragraph * 16 + stack_top;  // code, data, stack
  const uint32_t extra = memory > image.size() ? (memory - image.size() + 15) / 16 : 0;
  Bytes out(HEADER_PARAGRAPHS * 16, 0);
  out[0] = 'M';
  out[1] = 'Z';
  put16(out, 0x02, file_size % 512);          // bytes in the last page
  put16(out, 0x04, (file_size + 511) / 512);  // pages
  put16(out, 0x06, 0);                        // relocations
  put16(out, 0x08, HEADER_PARAGRAPHS);
  put16(out, 0x0A, extra);           // least memory beyond the image
  put16(out, 0x0C, 0xFFFF);          // most: all there is
  put16(out, 0x0E, data_paragraph);  // SS
  put16(out, 0x10, stack_top);       // SP
  put16(out, 0x14, entry);           // IP
  put16(out, 0x16, 0);               // CS
  put16(out, 0x18, 0x1C);            // relocation table
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: qz5_mz_writer PROGRAM.elf IMAGE.bin PROGRAM.EXE\n", stderr);
    return 2;
  }
  try {
    const auto table = symbols(read_file(argv[1]));
    const Bytes image = read_file(argv[2]);
    const Bytes exe = exe_file(image, symbol(table, "__data_paragraph"),
                               symbol(table, "__stack_top"), symbol(table, "_start"));
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(exe.data()), static_cast<std::streamsize>(exe.size()));
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qz5_mz_writer: %s\n", e.what());
    return 1;
  }
  return 0;
}
