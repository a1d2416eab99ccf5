// A progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <cstdint>

namespace qz5pack {

class Progress {
 public:
  // Shown for inputs of at least this many bytes.
  static constexpr uint64_t LARGE_INPUT = 8u << 20;

  Progress(uint64_t total, bool wanted);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  bool shown() const { return shown_; }
  void update(uint64_t done);

 private:
  uint64_t total_;
  bool shown_;
  int drawn_ = -1;  // the last percentage drawn
};

}  // namespace qz5pack
