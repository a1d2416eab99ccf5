// Loading a DOS program into the emulated memory, as DOS's EXEC does: an
// environment block (the strings, then the program's own path), a program
// segment prefix with its command tail and handle table, and the image: a
// .COM file as it stands at offset 100h, or an MZ .EXE image relocated to
// where it lies, with its stack from its header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class Machine;

enum : uint16_t {
  DOS_ERR_BAD_ENVIRONMENT = 10,
  DOS_ERR_BAD_FORMAT = 11,
};

struct LoadedProgram {
  uint16_t psp = 0;
  uint16_t environment = 0;
  uint16_t cs = 0, ip = 0, ss = 0, sp = 0;
};

// An unopened FCB as a prefix holds it at 5Ch or 6Ch: the drive (0 the
// current one, 1 for A:) and the name and extension, blank-padded.
struct FcbName {
  uint8_t drive = 0;
  std::array<uint8_t, 11> name = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};
using ProgramFcbs = std::array<FcbName, 2>;

// What a program starts with besides its image.
struct ProgramStart {
  std::string path;                      // its full DOS path, "C:\QZ5\SETUPQZ.COM"
  std::string tail;                      // the command tail, at most 126 characters
  std::vector<std::string> environment;  // NAME=value entries
  uint16_t parent_psp = 0;
  ProgramFcbs fcbs;                      // for 5Ch and 6Ch
};

// The program file's bytes, read through DOS from a DOS path; its full path
// in *full_path. 0, or DOS's error.
uint16_t read_program(Machine& machine, const std::string& dos_path,
                      std::vector<uint8_t>* bytes, std::string* full_path);

// Loads the bytes into new memory blocks that the prefix owns. 0, or DOS's
// error: 11 for a file that is no DOS program (an ELF or script file, a cut
// MZ header, relocations outside the image), 8 when memory is short, 10
// for an environment over 32 KB.
uint16_t load_program(Machine& machine, const std::vector<uint8_t>& bytes,
                      const ProgramStart& start, LoadedProgram* out);

// Loads the bytes as an overlay (EXEC 03h): a file as it stands, or an
// .EXE's image with its relocations moved by `factor`, at segment:0,
// within conventional memory. 0, or DOS's error (11, or 8 when the image
// would reach past the memory's top).
uint16_t load_overlay(Machine& machine, const std::vector<uint8_t>& bytes, uint16_t segment,
                      uint16_t factor);

// The environment block's NAME=value entries.
std::vector<std::string> environment_strings(Machine& machine, uint16_t segment);

}  // namespace emu
