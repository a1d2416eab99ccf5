/*
 * Turns an errno value into user text, giving a spent quota the full disk's message.
 */
#include "platform/host/host_error.h"

#include <cerrno>
#include <cstring>

namespace emu {

std::string host_error_text(int error) {
  if (error == ENOSPC || error == EDQUOT) return "the host disk is full";
  if (error == EFBIG) return "the host allows no file this large (" + std::string(std::strerror(error)) + ")";
  return std::strerror(error);
}

}  // namespace emu
