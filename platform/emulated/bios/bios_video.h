// The emulated video BIOS (int 10h) and the display adapter it drives.
//
// MachineConfig.adapter sets up the BIOS data area and the video ROM as the
// adapter's BIOS leaves them: the equipment byte at 0040:0010 (bits 4-5 30h
// for mono, 20h for colour), the CRT controller base at 0040:0063 (3B4h mono,
// 3D4h colour) and the letters "IBM" at C000:001E on an EGA only. The BIOS
// keeps the video mode at 0040:0049, the cursor position of page 0 at
// 0040:0050 (column, then row) and the cursor type at 0040:0060 (end line,
// then start line). Video memory lies at B000:0000 (mode 7) or B800:0000.
//
// For front ends and tests it shows the 80 x 25 screen of the active segment
// as text: characters converted from CP437 to UTF-8, and attributes as two
// hex digits per cell. Rows and columns count from 0 here, as the BIOS does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class Machine;
enum class Adapter;

struct CursorState {
  uint8_t row;
  uint8_t column;
  uint8_t start;  // first scan line
  uint8_t end;    // last scan line
  bool hidden;    // start line 16 or more, or bit 5 of the start set
  bool operator==(const CursorState&) const = default;
};

// One call of the video service, in the order made.
struct VideoCall {
  uint8_t function;  // AH: 00h mode, 01h cursor type, 02h set, 03h read cursor
  uint8_t first;     // mode, start line or row
  uint8_t second;    // end line or column; 0 for a mode set
  bool guarded;      // made with the stack position kept around it
};

class BiosVideo {
 public:
  static constexpr uint16_t BIOS_DATA = 0x0040;
  static constexpr uint16_t EQUIPMENT = 0x10;
  static constexpr uint16_t VIDEO_MODE = 0x49;
  static constexpr uint16_t COLUMNS = 0x4A;
  static constexpr uint16_t PAGE_SIZE = 0x4C;
  static constexpr uint16_t PAGE_START = 0x4E;
  static constexpr uint16_t CURSOR_POSITIONS = 0x50;  // 8 pages x (column, row)
  static constexpr uint16_t CURSOR_TYPE = 0x60;       // end line, start line
  static constexpr uint16_t ACTIVE_PAGE = 0x62;
  static constexpr uint16_t CRTC_BASE = 0x63;
  static constexpr uint16_t PALETTE = 0x66;
  static constexpr uint16_t VIDEO_ROM = 0xC000;
  static constexpr uint16_t ROM_SIGNATURE = 0x1E;
  static constexpr unsigned ROWS = 25;
  static constexpr unsigned COLS = 80;

  explicit BiosVideo(Machine& machine);

  // int 10h/00h. Text modes 2, 3 and 7; a mono adapter always gets 7, as its
  // BIOS does. Clears the adapter's whole text memory to blanks in 07h, homes
  // the cursors, sets the mode's cursor type and, on a colour adapter, writes
  // 30h to the colour-select register. Other modes are ignored.
  void set_mode(uint8_t mode);
  // int 10h/01h: start and end scan lines, kept as given.
  void set_cursor_type(uint8_t start, uint8_t end);
  // int 10h/02h and 03h for page 0; positions are kept as given.
  void set_cursor_position(uint8_t row, uint8_t column, bool guarded = true);
  void get_cursor_position(uint8_t* row, uint8_t* column);

  Adapter adapter() const;
  uint8_t mode() const;
  // B000h in mode 7, else B800h: where the screen that shows lies.
  uint16_t active_segment() const;
  CursorState cursor() const;
  const std::vector<VideoCall>& calls() const { return calls_; }
  std::vector<uint8_t> mode_requests() const;

  // Row 0 to 24, column 0 to 79 of the active screen.
  uint8_t char_at(unsigned row, unsigned column) const;
  uint8_t attr_at(unsigned row, unsigned column) const;
  std::string row_text(unsigned row) const;   // 80 characters as UTF-8
  // The character bytes (code page 437) of columns first to last, read at
  // once: what a watcher of the screen reads after every write.
  std::string row_chars(unsigned row, unsigned first, unsigned last) const;
  std::string row_attrs(unsigned row) const;  // 160 hex digits, e.g. "0707..."
  std::vector<std::string> screen_text() const;
  std::vector<std::string> screen_attrs() const;

 private:
  void set_up_data_area();
  void apply_mode(uint8_t mode);
  uint8_t& data(uint16_t offset) const;
  uint8_t& cell_byte(unsigned row, unsigned column, unsigned half) const;

  Machine& machine_;
  std::vector<VideoCall> calls_;
};

}  // namespace emu
