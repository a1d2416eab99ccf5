#include "window_size.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

namespace frontend {

std::optional<WindowSize> window_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return std::nullopt;
  return WindowSize{size.ws_row, size.ws_col};
}

std::string window_size_request(WindowSize wanted) {
  return "\x1b[8;" + std::to_string(wanted.height) + ";" + std::to_string(wanted.width) + "t";
}

std::optional<WindowSize> request_window_size(int fd, WindowSize wanted,
                                              std::chrono::milliseconds wait) {
  const std::string request = window_size_request(wanted);
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    return window_size(fd);
  }
  // The terminal changes its window through its own means (a window
  // manager, say), so the new size comes some time after the request.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::optional<WindowSize> size = window_size(fd);
  const auto large_enough = [&] {
    return size && size->height >= wanted.height && size->width >= wanted.width;
  };
  while (size && !large_enough() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    size = window_size(fd);
  }
  return size;
}

}  // namespace frontend
