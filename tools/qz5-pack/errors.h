// qz5-pack's errors, and the words for what DOS and the tool refuse. Every
// error's text names the file or the manifest line it concerns.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz5pack {

// A failure of the tool. The text may hold several lines, each a fault of
// its own (a manifest's lines): each is said on a line of its own.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure to write an output: the disk is full, the folder cannot be
// written. The text names the file; reason() is the rest.
class OutputError : public ToolError {
 public:
  OutputError(const std::string& file, const std::string& reason)
      : ToolError(file + ": " + reason), reason_(reason) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// An expansion that was stopped once it passed the size it was allowed.
class ExpansionTooLarge : public ToolError {
 public:
  using ToolError::ToolError;
};

// Gathers the faults of a manifest's checks, up to a limit, so that one run
// reports all it can find. Each is told with the line it concerns: the
// checks run one after another over the whole manifest, and the reader
// wants them in the manifest's order.
class Faults {
 public:
  static constexpr size_t kLimit = 20;
  void add(int line, const std::string& fault) { faults_.push_back({line, fault}); }
  bool full() const { return faults_.size() >= kLimit; }
  // Throws them as one ToolError, a line each in line order (of one line,
  // in the order found), the first kLimit of them, when there are any.
  void raise() const;

 private:
  struct Fault {
    int line;
    std::string text;
  };
  std::vector<Fault> faults_;
};

// The largest file DOS keeps: its size is a 32-bit count.
inline constexpr uint64_t kLargestDosFile = 0xFFFFFFFFull;
// Empty when a file of this size fits in a DOS file, else why not.
std::string size_refusal(uint64_t size);

// What a DOS error number means, in words.
std::string dos_error_text(uint16_t error);

}  // namespace qz5pack
