/*
 * Turns a program file's bytes into a runnable layout in emulated memory. read_program fetches the
 * bytes through the DOS file layer; load_program tells an MZ file from a flat one, builds the
 * environment, takes the program's block, writes the prefix, places the image and reports the
 * starting registers. Blocks taken on the way are freed when a later step fails. load_overlay
 * shares the format checks and the relocation, but takes no memory and writes no prefix.
 */
#include "dos/program_loader.h"

#include <algorithm>
#include <cstring>

#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

constexpr uint32_t kMaxComSize = 0xFF00;  // 64 KB less the prefix and a stack word
constexpr size_t kMzHeaderSize = 28;

// Reads low byte first. The caller must know that offset + 1 lies within the bytes.
uint16_t word_at(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// DOS accepts the two letters in either order.
bool is_mz(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && ((bytes[0] == 'M' && bytes[1] == 'Z') ||
                               (bytes[0] == 'Z' && bytes[1] == 'M'));
}

// Files that DOS would run as .COM and crash in: programs of another
// system and scripts.
bool is_foreign(const std::vector<uint8_t>& bytes) {
  // The literal is split because \x takes in the hex digits that follow it, and the E of ELF is
  // one.
  static const char* const kSignatures[] = {"\x7F" "ELF", "#!"};
  for (const char* signature : kSignatures) {
    const size_t length = std::strlen(signature);
    if (bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0) return true;
  }
  return false;
}

// The segment is a block's first usable paragraph; its control block lies one paragraph below,
// with the owner word at offset 1.
void set_owner(Machine& machine, uint16_t segment, uint16_t owner) {
  machine.memory.at(static_cast<uint16_t>(segment - 1), 1) = static_cast<uint8_t>(owner);
  machine.memory.at(static_cast<uint16_t>(segment - 1), 2) = static_cast<uint8_t>(owner >> 8);
}

void put16(Machine& machine, uint16_t segment, uint16_t offset, uint16_t value) {
  machine.memory.at(segment, offset) = static_cast<uint8_t>(value);
  machine.memory.at(segment, static_cast<uint16_t>(offset + 1)) = static_cast<uint8_t>(value >> 8);
}

uint16_t make_environment(Machine& machine, const ProgramStart& start, uint16_t* segment) {
  std::vector<uint8_t> block;
  for (const std::string& entry : start.environment) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);  // the empty string that ends them
  block.push_back(1);  // one string follows: the program's path
  block.push_back(0);
  block.insert(block.end(), start.path.begin(), start.path.end());
  block.push_back(0);
  // Checked before the allocation, so there is nothing to free on this way out.
  if (block.size() > 0x8000) return DOS_ERR_BAD_ENVIRONMENT;
  uint16_t largest = 0;
  // Rounded up to whole paragraphs: 33 bytes take (33 + 15) / 16 = 3.
  const auto paragraphs = static_cast<uint16_t>((block.size() + 15) / 16);
  if (uint16_t error = machine.dos_memory.alloc(paragraphs, segment, &largest)) return error;
  std::copy(block.begin(), block.end(), &machine.memory.at(*segment, 0));
  return 0;
}

// The prefix: int 20h at 0, the top of the block, the vectors to give back,
// the parent, the handle table, the environment, a far call to DOS at 50h,
// the command tail at 80h.
void make_prefix(Machine& machine, uint16_t psp, uint16_t top, uint16_t environment,
                 const ProgramStart& start) {
  // The block may hold what ran there before, so the prefix is cleared before its fields are
  // written.
  std::fill_n(&machine.memory.at(psp, 0), 0x100, uint8_t{0});
  machine.memory.at(psp, 0) = 0xCD;
  machine.memory.at(psp, 1) = 0x20;
  put16(machine, psp, 2, top);
  // Vectors 22h, 23h and 24h go to 0Ah, 0Eh and 12h, offset word first. ProgramRun::end_process
  // copies them back from these places, so both sides must keep the same layout.
  for (uint16_t vector = 0x22; vector <= 0x24; ++vector) {
    const auto from = static_cast<uint16_t>(vector * 4);
    const auto to = static_cast<uint16_t>(0x0A + (vector - 0x22) * 4);
    put16(machine, psp, to, far_read16(0, from));
    put16(machine, psp, static_cast<uint16_t>(to + 2), far_read16(0, static_cast<uint16_t>(from + 2)));
  }
  // A program started without a parent is entered as its own parent.
  put16(machine, psp, 0x16, start.parent_psp ? start.parent_psp : psp);
  // The 20 entries start as unused; ProgramRun::begin fills in the open ones afterwards.
  for (uint16_t i = 0; i < 20; ++i) machine.memory.at(psp, static_cast<uint16_t>(0x18 + i)) = 0xFF;
  put16(machine, psp, 0x2C, environment);
  // The handle table's size, then its far address, psp:0018h. ProgramRun::handle_table follows
  // this address instead of assuming 18h.
  put16(machine, psp, 0x32, 20);
  put16(machine, psp, 0x34, 0x18);
  put16(machine, psp, 0x36, psp);
  machine.memory.at(psp, 0x50) = 0xCD;  // int 21h; retf
  machine.memory.at(psp, 0x51) = 0x21;
  machine.memory.at(psp, 0x52) = 0xCB;
  for (size_t i = 0; i < start.fcbs.size(); ++i) {
    const auto fcb = static_cast<uint16_t>(0x5C + i * 0x10);
    machine.memory.at(psp, fcb) = start.fcbs[i].drive;
    std::copy(start.fcbs[i].name.begin(), start.fcbs[i].name.end(),
              &machine.memory.at(psp, static_cast<uint16_t>(fcb + 1)));
  }
  // With 126 characters the closing 0Dh lands at 81h + 126 = FFh, the prefix's last byte; one more
  // would spill into the image. The length byte at 80h leaves the 0Dh out.
  const std::string tail = start.tail.substr(0, 126);
  machine.memory.at(psp, 0x80) = static_cast<uint8_t>(tail.size());
  std::copy(tail.begin(), tail.end(), &machine.memory.at(psp, 0x81));
  machine.memory.at(psp, static_cast<uint16_t>(0x81 + tail.size())) = 0x0D;
}

// The image's offset and size are in bytes, the extra sizes in paragraphs. ss and cs are still
// relative to the image's start.
struct MzHeader {
  uint32_t image_offset, image_size;
  uint16_t relocations, relocation_table, min_extra, max_extra, ss, sp, ip, cs;
};

bool read_mz_header(const std::vector<uint8_t>& bytes, MzHeader* header) {
  if (bytes.size() < kMzHeaderSize) return false;
  const uint16_t last_page = word_at(bytes, 2);
  const uint16_t pages = word_at(bytes, 4);
  uint32_t file_size = static_cast<uint32_t>(pages) * 512;
  // A last page of 0 means a full one. With 3 pages and 100 bytes in the last, the size is 1536 -
  // (512 - 100) = 1124 bytes.
  if (last_page != 0) file_size -= 512 - (last_page & 511);
  header->relocations = word_at(bytes, 6);
  header->image_offset = static_cast<uint32_t>(word_at(bytes, 8)) * 16;
  header->min_extra = word_at(bytes, 10);
  header->max_extra = word_at(bytes, 12);
  header->ss = word_at(bytes, 14);
  header->sp = word_at(bytes, 16);
  header->ip = word_at(bytes, 20);
  header->cs = word_at(bytes, 22);
  header->relocation_table = word_at(bytes, 24);
  // The header names more bytes than the file holds: DOS loads what there
  // is only when the header itself and its table are whole.
  file_size = std::min<uint32_t>(file_size, static_cast<uint32_t>(bytes.size()));
  // This also keeps the subtraction for image_size from going below zero.
  if (header->image_offset < kMzHeaderSize || header->image_offset > file_size) return false;
  // The table must end before the image starts, which keeps relocation_place within the bytes.
  // Without relocations the table's offset is not used, so it may hold anything.
  if (header->relocation_table + 4u * header->relocations > header->image_offset &&
      header->relocations > 0) {
    return false;
  }
  header->image_size = file_size - header->image_offset;
  return true;
}

// Takes a block for the program: all there is for a .COM, the image and
// its extra paragraphs, up to its most, for an .EXE.
uint16_t take_block(Machine& machine, uint32_t least, uint32_t most, uint16_t* segment,
                    uint16_t* size) {
  uint16_t largest = 0;
  uint16_t ignored = 0;
  // FFFFh paragraphs are more than conventional memory has; the request is made for the largest
  // free size that it reports, and its error is dropped.
  machine.dos_memory.alloc(0xFFFF, &ignored, &largest);
  if (largest < least) return DOS_ERR_NO_MEMORY;
  *size = static_cast<uint16_t>(std::min<uint32_t>(largest, most));
  return machine.dos_memory.alloc(*size, segment, &largest);
}

uint16_t load_com(Machine& machine, const std::vector<uint8_t>& bytes, uint16_t psp,
                  uint16_t size, LoadedProgram* out) {
  std::copy(bytes.begin(), bytes.end(), &machine.memory.at(psp, 0x100));
  // The stack at the top of the segment (or of the block), a 0 on it so
  // that a near return reaches the int 20h at the prefix's start.
  const uint32_t bytes_in_block = static_cast<uint32_t>(size) * 16;
  // A block of 800h paragraphs gives 8000h - 2 = 7FFEh; one of 1000h or more gives FFFEh, as the
  // segment ends there.
  const auto sp = static_cast<uint16_t>(std::min<uint32_t>(bytes_in_block, 0x10000) - 2);
  put16(machine, psp, sp, 0);
  *out = {psp, 0, psp, 0x100, psp, sp};
  return 0;
}

// An entry is an offset word, then a segment word relative to the image. 0002h:0010h gives byte 2
// * 16 + 16 = 48 of the image, kept in 32 bits so that places past 64 KB do not wrap.
uint32_t relocation_place(const std::vector<uint8_t>& bytes, const MzHeader& header, uint16_t i) {
  const size_t entry = header.relocation_table + 4u * i;
  return static_cast<uint32_t>(word_at(bytes, entry + 2)) * 16 + word_at(bytes, entry);
}

// The image at start:0, each relocated word moved by factor; nothing is
// written when a relocation lies outside the image.
uint16_t place_image(Machine& machine, const std::vector<uint8_t>& bytes, const MzHeader& header,
                     uint16_t start, uint16_t factor) {
  // A pass of checks comes before the copy, since an overlay's target is the caller's memory and
  // must not be left half changed.
  for (uint16_t i = 0; i < header.relocations; ++i) {
    if (relocation_place(bytes, header, i) + 2 > header.image_size) return DOS_ERR_BAD_FORMAT;
  }
  std::copy_n(bytes.begin() + header.image_offset, header.image_size, &machine.memory.at(start, 0));
  for (uint16_t i = 0; i < header.relocations; ++i) {
    const uint32_t place = relocation_place(bytes, header, i);
    // Steps from the image's start by pointer, because place can be larger than a 16-bit offset.
    uint8_t* word = &machine.memory.at(start, 0) + place;
    // The sum wraps at 16 bits, as segment arithmetic does: 0012h with a factor of 1234h becomes
    // 1246h.
    const auto value = static_cast<uint16_t>((word[0] | (word[1] << 8)) + factor);
    word[0] = static_cast<uint8_t>(value);
    word[1] = static_cast<uint8_t>(value >> 8);
  }
  return 0;
}

uint16_t load_exe(Machine& machine, const std::vector<uint8_t>& bytes, const MzHeader& header,
                  uint16_t psp, LoadedProgram* out) {
  // The prefix fills 10h paragraphs, so a psp of 1000h puts the image at 1010h, and a header cs of
  // 5 becomes 1015h. The same start serves as the relocation factor.
  const auto start = static_cast<uint16_t>(psp + 0x10);
  if (uint16_t error = place_image(machine, bytes, header, start, start)) return error;
  *out = {psp, 0, static_cast<uint16_t>(start + header.cs), header.ip,
          static_cast<uint16_t>(start + header.ss), header.sp};
  return 0;
}

}  // namespace

uint16_t read_program(Machine& machine, const std::string& dos_path,
                      std::vector<uint8_t>* bytes, std::string* full_path) {
  ResolvedPath resolved;
  if (uint16_t error = machine.files.resolve(dos_path, PathUse::file, &resolved)) return error;
  if (resolved.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (!resolved.exists) return DOS_ERR_FILE_NOT_FOUND;
  *full_path = std::string(1, resolved.drive) + ":";
  for (const std::string& part : resolved.parts) *full_path += "\\" + part;
  *full_path += "\\" + resolved.name;
  uint16_t handle = 0;
  if (uint16_t error = machine.files.open(dos_path.c_str(), DOS_ACCESS_READ, &handle)) return error;
  // Through a scratch paragraph-aligned window of the memory's top: the
  // file goes through DOS's handles as any read does.
  bytes->clear();
  // The window may lie in memory that a running program uses, so its 32 KB are kept here and put
  // back after the loop, also when a read fails.
  std::vector<uint8_t> saved(0x8000);
  const uint16_t scratch = 0x9000;
  std::copy_n(&machine.memory.at(scratch, 0), saved.size(), saved.begin());
  uint16_t error = 0;
  for (;;) {
    uint16_t moved = 0;
    error = machine.files.read(handle, scratch, 0, 0x8000, &moved);
    // A read that moves nothing without an error is the file's end. After an error, *bytes keeps
    // the pieces read so far.
    if (error || moved == 0) break;
    bytes->insert(bytes->end(), &machine.memory.at(scratch, 0), &machine.memory.at(scratch, 0) + moved);
    if (bytes->size() > 0xA0000) break;  // more than memory holds: too big whatever it is
  }
  std::copy(saved.begin(), saved.end(), &machine.memory.at(scratch, 0));
  machine.files.close(handle);
  return error;
}

uint16_t load_program(Machine& machine, const std::vector<uint8_t>& bytes,
                      const ProgramStart& start, LoadedProgram* out) {
  MzHeader header{};
  const bool exe = is_mz(bytes);
  // The format is settled before memory is taken, so a refused file leaves the memory blocks as
  // they were.
  if (exe && !read_mz_header(bytes, &header)) return DOS_ERR_BAD_FORMAT;
  if (!exe && (is_foreign(bytes) || bytes.size() > kMaxComSize)) return DOS_ERR_BAD_FORMAT;
  uint16_t environment = 0;
  // The environment goes first: a .COM takes the largest free block whole, which might leave no
  // room for it.
  if (uint16_t error = make_environment(machine, start, &environment)) return error;
  const uint32_t image_paragraphs = exe ? (header.image_size + 15) / 16 : (bytes.size() + 0x100 + 15) / 16;
  // For a .COM the paragraph count already includes the prefix, so the 10h cancels out and one
  // paragraph is added for the stack: 1000 bytes give 79 + 1 = 80. For an .EXE of 1000 bytes with
  // 20 extra paragraphs it is 16 + 63 + 20 = 99.
  const uint32_t least = 0x10 + (exe ? image_paragraphs + header.min_extra : image_paragraphs - 0x10 + 1);
  const uint32_t most = exe ? std::min<uint32_t>(0xFFFF, least + header.max_extra) : 0xFFFF;
  uint16_t psp = 0;
  uint16_t size = 0;
  uint16_t error = DOS_ERR_NO_MEMORY;
  // A need beyond 16 bits cannot be asked of the allocator, so the error stays at short memory.
  if (least <= 0xFFFF) error = take_block(machine, least, most, &psp, &size);
  if (!error) {
    make_prefix(machine, psp, static_cast<uint16_t>(psp + size), environment, start);
    error = exe ? load_exe(machine, bytes, header, psp, out) : load_com(machine, bytes, psp, size, out);
    if (error) machine.dos_memory.free(psp);
  }
  if (error) {
    machine.dos_memory.free(environment);
    return error;
  }
  // Ownership passes to the new prefix once loading has succeeded. ProgramRun::end_process frees
  // blocks by this owner, so without it they would outlive the program.
  set_owner(machine, environment, psp);
  set_owner(machine, psp, psp);
  // load_com and load_exe leave this field at 0.
  out->environment = environment;
  return 0;
}

uint16_t load_overlay(Machine& machine, const std::vector<uint8_t>& bytes, uint16_t segment,
                      uint16_t factor) {
  MzHeader header{};
  const bool exe = is_mz(bytes);
  if (exe && !read_mz_header(bytes, &header)) return DOS_ERR_BAD_FORMAT;
  if (!exe && is_foreign(bytes)) return DOS_ERR_BAD_FORMAT;
  const uint32_t size = exe ? header.image_size : static_cast<uint32_t>(bytes.size());
  // Worked out in 32 bits: with the top at A000h, segment 9000h has room for 10000h bytes.
  if ((static_cast<uint32_t>(segment) << 4) + size > machine.dos_memory.top() * 16u) {
    return DOS_ERR_NO_MEMORY;
  }
  if (!exe) {
    std::copy(bytes.begin(), bytes.end(), &machine.memory.at(segment, 0));
    return 0;
  }
  // The factor is separate from the segment, so the relocated words need not match where the image
  // lies.
  return place_image(machine, bytes, header, segment, factor);
}

// Stops at the empty string, so the program's path behind it is not returned; make_environment
// writes a new one for a child. The 32 KB limit matches the largest block made there and ends the
// scan when no terminator is found, cutting the last entry.
std::vector<std::string> environment_strings(Machine& machine, uint16_t segment) {
  std::vector<std::string> entries;
  uint32_t offset = 0;
  while (offset < 0x8000 && machine.memory.at(segment, static_cast<uint16_t>(offset)) != 0) {
    std::string entry;
    while (offset < 0x8000) {
      // The offset moves past the ending 0 too, so the outer loop next tests the first byte of the
      // following entry.
      const uint8_t byte = machine.memory.at(segment, static_cast<uint16_t>(offset++));
      if (byte == 0) break;
      entry += static_cast<char>(byte);
    }
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace emu
