#include "message_row.h"

#include <cstring>

#include "bios/cp437.h"
#include "installer/texts.h"
#include "screen/adapter.h"
#include "screen/output.h"

namespace launcher {

namespace {

// Row 22 of the installer's screen, columns 3 to 78, counted from 0 here.
constexpr unsigned kMessageRow = 21;
constexpr unsigned kMessageFirst = 2;
constexpr unsigned kMessageLast = 77;

MessageRowWatch* active_watch = nullptr;
void (*default_put_chars)(uint16_t, uint16_t, uint16_t, const char*, uint16_t) = nullptr;

void watched_put_chars(uint16_t row, uint16_t column, uint16_t colour, const char* text,
                       uint16_t count) {
  default_put_chars(row, column, colour, text, count);
  // The first output sets the screen up, which puts the default routines
  // back into the slots.
  scr_output.put_chars = watched_put_chars;
  // A write runs on into the following rows.
  const unsigned first = row * SCR_COLUMNS + column;
  const unsigned end = first + count;
  if (active_watch != nullptr && first < (kMessageRow + 1) * SCR_COLUMNS &&
      end > kMessageRow * SCR_COLUMNS) {
    active_watch->note();
  }
}

}  // namespace

MessageRowWatch::MessageRowWatch(const emu::BiosVideo& video) : video_(video) {
  default_put_chars = scr_output.put_chars;
  active_watch = this;
  scr_output.put_chars = watched_put_chars;
}

MessageRowWatch::~MessageRowWatch() {
  scr_output.put_chars = default_put_chars;
  active_watch = nullptr;
}

void MessageRowWatch::note() {
  std::string bytes = video_.row_chars(kMessageRow, kMessageFirst, kMessageLast);
  const size_t start = bytes.find_first_not_of(' ');
  if (start == std::string::npos) return;
  bytes = bytes.substr(start, bytes.find_last_not_of(' ') - start + 1);
  const std::string text = emu::cp437_to_utf8(bytes);
  if (text != last_) count(text);
  last_ = text;
}

// "Copying NAME" and "Unpacking NAME (STORED)" start a file, under NAME or
// STORED; "Unable to Install NAME!" just after that start takes it back.
void MessageRowWatch::count(const std::string& text) {
  auto after = [&](const char* lead) {
    return text.rfind(lead, 0) == 0 ? text.substr(std::strlen(lead)) : std::string();
  };
  std::string name;
  if (!(name = after(TEXT_COPYING)).empty()) {
    installed_.insert(name);
    ++started_;
    packed_ = false;
  } else if (!(name = after(TEXT_UNPACKING)).empty() && name.back() == ')' &&
             name.find(" (") != std::string::npos) {
    const size_t open = name.rfind(" (");
    name = name.substr(open + 2, name.size() - open - 3);
    installed_.insert(name);
    ++started_;
    packed_ = true;
  } else if (!(name = after(TEXT_UNABLE_TO_INSTALL)).empty() && name.back() == '!') {
    name.pop_back();
    if (name == installing_) installed_.erase(name);
    name.clear();
  }
  installing_ = name;
}

}  // namespace launcher
