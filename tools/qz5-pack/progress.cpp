/*
 * Redraws one line on standard error as update is told the bytes done; the destructor wipes it if
 * a bar was drawn.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace qz5pack {

Progress::Progress(uint64_t total, bool wanted)
    : total_(total), shown_(wanted && total >= LARGE_INPUT && isatty(STDERR_FILENO)) {}

Progress::~Progress() {
  if (shown_ && drawn_ >= 0) std::fputs("\r\033[K", stderr);
}

void Progress::update(uint64_t done) {
  if (!shown_ || total_ == 0) return;
  const int percent = static_cast<int>(done * 100 / total_);
  if (percent == drawn_) return;
  drawn_ = percent;
  constexpr int WIDTH = 40;
  // Both divisions round down: 3 of 8 MiB give 37%, and 37 * 40 / 100 fills 14 places.
  const int filled = percent * WIDTH / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(WIDTH - filled), '.');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace qz5pack
