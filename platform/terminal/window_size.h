// The terminal window's size as the kernel knows it, and asking the
// terminal to change it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace frontend {

struct WindowSize {
  int height;  // lines
  int width;   // columns
  bool operator==(const WindowSize&) const = default;
};

// The size of the terminal on fd, when it tells one.
std::optional<WindowSize> window_size(int fd);

// Asks the terminal on fd for a window of `wanted` with the window
// operation of terminals that take ANSI control sequences (CSI 8;rows;cols t),
// then waits up to `wait` for the kernel's size to reach it. A terminal that
// does not know the operation passes over it. Returns the size at the end.
std::optional<WindowSize> request_window_size(int fd, WindowSize wanted,
                                              std::chrono::milliseconds wait);

// The bytes of that request.
std::string window_size_request(WindowSize wanted);

}  // namespace frontend
