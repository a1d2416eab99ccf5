/*
 * Moves bytes between the process's standard streams and named files in pieces of 64 KiB, and
 * reports failed writes of standard output once. guard_standard_streams must run before the tool
 * opens files, or one of them could take a closed stream's number. give_standard_output throws on
 * a failed write and leaves failure_told set, so that finish_standard_output, called last, returns
 * 1 without printing the error again.
 */
#include "standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "errors.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

constexpr size_t kPiece = 1 << 16;

bool failure_told = false;  // a failed write of standard output was thrown

[[noreturn]] void fail_standard_output(int error) {
  failure_told = true;
  throw ToolError(std::string("standard output: cannot write: ") + std::strerror(error));
}

}  // namespace

bool is_standard(const fs::path& path) {
  return path == "-";
}

void guard_standard_streams() {
  // Going upwards matters: with 0 and 1 both closed, 0 is filled first, which leaves 1 as the
  // lowest free number for the next open.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the stream's own.
    const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

fs::path take_standard_input(const fs::path& folder, const std::string& name) {
  const fs::path file = folder / name;
  // The "x" makes the open fail when the name already exists, so no earlier file is overwritten.
  std::FILE* out = std::fopen(file.c_str(), "wbx");
  if (out == nullptr) throw OutputError(file.string(), std::strerror(errno));
  std::vector<char> buffer(kPiece);
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept before fclose, which may change errno.
      const int error = errno;
      std::fclose(out);
      throw ToolError(std::string("standard input: cannot read: ") + std::strerror(error));
    }
    if (got == 0) break;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out) !=
        static_cast<size_t>(got)) {
      const int error = errno;
      std::fclose(out);
      throw OutputError(file.string(), std::strerror(error));
    }
  }
  // Closing writes out what stdio still buffers, so a full disk may show up only here.
  if (std::fclose(out) != 0) throw OutputError(file.string(), std::strerror(errno));
  return file;
}

void refuse_terminal_output(const std::string& what) {
  if (isatty(STDOUT_FILENO)) {
    throw ToolError("standard output is a terminal: " + what +
                    " is not written to one (redirect it, or name a file)");
  }
}

void give_standard_output(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) throw ToolError(file.string() + ": cannot read: " + std::strerror(errno));
  std::vector<char> buffer(kPiece);
  while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), in)) {
    if (std::fwrite(buffer.data(), 1, got, stdout) != got) {
      const int error = errno;
      std::fclose(in);
      fail_standard_output(error);
    }
  }
  std::fclose(in);
  if (std::fflush(stdout) != 0) fail_standard_output(errno);
}

int finish_standard_output(int status) {
  // Cleared so that an old error is not taken for one of this flush.
  errno = 0;
  std::cout.flush();  // with stdio in sync, this flushes stdout
  const int flushing = errno;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && std::ferror(stdout) == 0 && !std::cout.fail()) return status;
  if (failure_told) return 1;
  // A write that failed earlier can leave only the stream's error flag, with errno 0 by now; EIO
  // then stands in.
  const int error = flushing != 0 ? flushing : errno != 0 ? errno : EIO;
  std::cerr << "qz5-pack: standard output: cannot write: " << std::strerror(error) << '\n';
  return 1;
}

}  // namespace qz5pack
