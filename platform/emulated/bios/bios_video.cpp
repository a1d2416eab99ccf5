/*
 * Keeps the video state in emulated memory itself: mode, cursor and page details live in the BIOS
 * data area, characters and attributes in the text segment. Readers fetch them afresh on each
 * call, so a direct write to that memory shows up at once. The mode byte decides which segment the
 * screen functions look at. Only the log of calls is held outside the machine, and it grows with
 * each logged call.
 */
#include "bios/bios_video.h"

#include "bios/cp437.h"
#include "machine.h"

namespace emu {

namespace {

constexpr uint16_t MONO_SEGMENT = 0xB000;
constexpr uint16_t COLOUR_SEGMENT = 0xB800;
constexpr uint8_t BLANK_ATTR = 0x07;
constexpr uint8_t TEXT_PALETTE = 0x30;  // what a colour BIOS writes to 3D9h in text modes

// Bytes of text memory each adapter has, all cleared by a mode set.
uint32_t text_memory_bytes(Adapter adapter) {
  switch (adapter) {
    case Adapter::mono:
      return 0x1000;
    case Adapter::cga:
      return 0x4000;
    case Adapter::ega:
      break;
  }
  // Even the largest size keeps the offsets in apply_mode within 16 bits.
  return 0x8000;
}

}  // namespace

// The machine's configuration, memory and ports must be ready by now, as both steps use them. The
// first mode is applied directly and so does not appear in the call log.
BiosVideo::BiosVideo(Machine& machine) : machine_(machine) {
  set_up_data_area();
  apply_mode(adapter() == Adapter::mono ? 7 : 3);
}

Adapter BiosVideo::adapter() const {
  return machine_.config().adapter;
}

uint8_t& BiosVideo::data(uint16_t offset) const {
  return machine_.memory.at(BIOS_DATA, offset);
}

void BiosVideo::set_up_data_area() {
  bool mono = adapter() == Adapter::mono;
  // Replaces bits 4-5, sets bit 0 and keeps the rest: 41h becomes 71h on mono and 61h on colour.
  data(EQUIPMENT) = static_cast<uint8_t>((data(EQUIPMENT) & ~0x30) | (mono ? 0x30 : 0x20) | 0x01);
  uint16_t crtc = mono ? 0x3B4 : 0x3D4;
  // Low byte first, as the processor reads words: 3D4h is stored as D4h, 03h.
  data(CRTC_BASE) = static_cast<uint8_t>(crtc);
  data(CRTC_BASE + 1) = static_cast<uint8_t>(crtc >> 8);
  if (adapter() == Adapter::ega) {
    machine_.memory.at(VIDEO_ROM, ROM_SIGNATURE) = 'I';
    machine_.memory.at(VIDEO_ROM, ROM_SIGNATURE + 1) = 'B';
    machine_.memory.at(VIDEO_ROM, ROM_SIGNATURE + 2) = 'M';
  }
}

void BiosVideo::set_mode(uint8_t mode) {
  // Logged before the mode is changed or refused, so mode_requests() gives what callers asked for,
  // not what took effect.
  calls_.push_back({0x00, mode, 0, true});
  if (adapter() == Adapter::mono) mode = 7;
  // A colour adapter ignores mode 7, leaving screen and data area as they were.
  bool supported = adapter() == Adapter::mono ? mode == 7 : (mode == 2 || mode == 3);
  if (supported) apply_mode(mode);
}

void BiosVideo::apply_mode(uint8_t mode) {
  // Taken from the argument, because the mode byte that active_segment() reads still holds the old
  // mode here.
  uint16_t segment = mode == 7 ? MONO_SEGMENT : COLOUR_SEGMENT;
  uint32_t bytes = text_memory_bytes(adapter());
  for (uint32_t offset = 0; offset < bytes; offset += 2) {
    machine_.memory.at(segment, static_cast<uint16_t>(offset)) = ' ';
    machine_.memory.at(segment, static_cast<uint16_t>(offset + 1)) = BLANK_ATTR;
  }
  data(VIDEO_MODE) = mode;
  data(COLUMNS) = COLS;
  data(COLUMNS + 1) = 0;
  data(PAGE_SIZE) = 0x00;
  data(PAGE_SIZE + 1) = 0x10;  // 4096 bytes a page
  data(PAGE_START) = 0;
  data(PAGE_START + 1) = 0;
  // Two bytes for each of eight pages, though the cursor functions here use page 0 alone.
  for (uint16_t i = 0; i < 16; ++i) data(CURSOR_POSITIONS + i) = 0;
  data(CURSOR_TYPE) = mode == 7 ? 12 : 7;      // end line
  data(CURSOR_TYPE + 1) = mode == 7 ? 11 : 6;  // start line
  data(ACTIVE_PAGE) = 0;
  if (adapter() != Adapter::mono) {
    // The data area holds a copy of the value sent to the port, so the two must be set together.
    data(PALETTE) = TEXT_PALETTE;
    machine_.ports.out(Ports::COLOUR_SELECT, TEXT_PALETTE);
  }
}

void BiosVideo::set_cursor_type(uint8_t start, uint8_t end) {
  calls_.push_back({0x01, start, end, true});
  data(CURSOR_TYPE) = end;
  data(CURSOR_TYPE + 1) = start;
}

void BiosVideo::set_cursor_position(uint8_t row, uint8_t column, bool guarded) {
  // The guarded flag goes to the log and has no effect on the cursor.
  calls_.push_back({0x02, row, column, guarded});
  data(CURSOR_POSITIONS) = column;
  data(CURSOR_POSITIONS + 1) = row;
}

void BiosVideo::get_cursor_position(uint8_t* row, uint8_t* column) {
  *column = data(CURSOR_POSITIONS);
  *row = data(CURSOR_POSITIONS + 1);
  // Logs the position it returned. cursor() reads the same bytes without adding to the log.
  calls_.push_back({0x03, *row, *column, true});
}

uint8_t BiosVideo::mode() const {
  return data(VIDEO_MODE);
}

uint16_t BiosVideo::active_segment() const {
  return mode() == 7 ? MONO_SEGMENT : COLOUR_SEGMENT;
}

CursorState BiosVideo::cursor() const {
  // Each pair is stored in the reverse of the struct's order, so the second byte is read first.
  CursorState state{data(CURSOR_POSITIONS + 1), data(CURSOR_POSITIONS), data(CURSOR_TYPE + 1),
                    data(CURSOR_TYPE), false};
  // A start line of 6 shows the cursor; 20h hides it.
  state.hidden = state.start >= 16 || (state.start & 0x20) != 0;
  return state;
}

std::vector<uint8_t> BiosVideo::mode_requests() const {
  std::vector<uint8_t> modes;
  for (const VideoCall& call : calls_) {
    if (call.function == 0x00) modes.push_back(call.first);
  }
  return modes;
}

uint8_t& BiosVideo::cell_byte(unsigned row, unsigned column, unsigned half) const {
  // Row 1, column 2 has its character at offset 164 and its attribute at 165. Nothing checks the
  // range.
  return machine_.memory.at(active_segment(),
                            static_cast<uint16_t>(row * COLS * 2 + column * 2 + half));
}

uint8_t BiosVideo::char_at(unsigned row, unsigned column) const {
  return cell_byte(row, column, 0);
}

uint8_t BiosVideo::attr_at(unsigned row, unsigned column) const {
  return cell_byte(row, column, 1);
}

std::string BiosVideo::row_text(unsigned row) const {
  std::string text;
  for (unsigned column = 0; column < COLS; ++column) {
    // A character may take several bytes in UTF-8, so byte positions in the result are not
    // columns.
    append_utf8(text, cp437_to_unicode(char_at(row, column)));
  }
  return text;
}

std::string BiosVideo::row_chars(unsigned row, unsigned first, unsigned last) const {
  // Looks up one address and steps over the attributes from there. Columns 10 to 12 give three
  // bytes, from cell[0], cell[2] and cell[4]; first must not exceed last, and last must stay below
  // 80.
  const uint8_t* cell = &cell_byte(row, first, 0);
  std::string text(last - first + 1, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(cell[i * 2]);
  return text;
}

std::string BiosVideo::row_attrs(unsigned row) const {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned column = 0; column < COLS; ++column) {
    uint8_t attr = attr_at(row, column);
    // High digit first: attribute 1Fh becomes "1F".
    text.push_back(hex[attr >> 4]);
    text.push_back(hex[attr & 0x0F]);
  }
  return text;
}

std::vector<std::string> BiosVideo::screen_text() const {
  std::vector<std::string> rows;
  for (unsigned row = 0; row < ROWS; ++row) rows.push_back(row_text(row));
  return rows;
}

std::vector<std::string> BiosVideo::screen_attrs() const {
  std::vector<std::string> rows;
  for (unsigned row = 0; row < ROWS; ++row) rows.push_back(row_attrs(row));
  return rows;
}

}  // namespace emu
