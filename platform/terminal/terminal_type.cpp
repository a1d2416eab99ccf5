/*
 * Checks a terminal type against the terminfo database and answers capability queries through the
 * low-level calls of curses. check_terminal_type loads an entry only long enough to inspect it,
 * whereas the other queries read whichever entry is current, so a terminal must be set up before
 * they are called.
 */
#include "terminal_type.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <string>

#include "session.h"

namespace frontend {

namespace {

constexpr const char* kHeadlessHint = "run headless with --keys";

}  // namespace

std::string terminal_capability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr returns null for an absent capability and -1, cast to a pointer, for a name that is
  // not a string capability; both become empty.
  return value == nullptr || value == reinterpret_cast<const char*>(-1) ? std::string() : value;
}

bool terminal_flag(const char* name) {
  return tigetflag(name) > 0;
}

std::string terminal_cursor_to(int row, int column) {
  const std::string address = terminal_capability("cup");
  if (address.empty()) return address;
  const char* sequence = tiparm(address.c_str(), row, column);
  return sequence == nullptr ? std::string() : sequence;
}

TerminalTraits check_terminal_type(const char* term) {
  if (term == nullptr || *term == 0) {
    throw TerminalError(std::string("TERM is not set; set it, or ") + kHeadlessHint);
  }
  const std::string named = "TERM=" + std::string(term);
  int found = 0;
  // Because found is passed, setupterm returns its failure here instead of printing a message and
  // exiting.
  if (setupterm(term, 1, &found) != OK) {
    throw TerminalError(found == 0 ? "unknown terminal type " + named + "; " + kHeadlessHint
                                   : std::string("no terminal database (terminfo) found; ") +
                                         kHeadlessHint);
  }
  // A hard-copy terminal, or one without cursor addressing, can't redraw
  // a screen in place.
  const std::string addressing = terminal_capability("cup");
  const bool places_cursor = !addressing.empty() && tigetflag("hc") <= 0;
  const TerminalTraits traits{addressing.starts_with("\x1b["),
                              !terminal_capability("smcup").empty()};
  // Freed before the throw below, so a refused terminal leaves no entry behind; the traits were
  // read beforehand.
  del_curterm(cur_term);
  if (!places_cursor) throw TerminalError(named + " can't place the cursor; " + kHeadlessHint);
  return traits;
}

bool colours_declined() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != 0;
}

}  // namespace frontend
