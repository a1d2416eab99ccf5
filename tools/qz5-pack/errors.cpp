/*
 * Puts failures into words: gathered manifest faults become one exception, and file sizes and DOS
 * error numbers become text.
 */
#include "errors.h"

#include <algorithm>
#include <cstdio>

#include "dosfile/errors.h"
#include "platform/pc.h"

namespace qz5pack {

void Faults::raise() const {
  if (faults_.empty()) return;
  std::vector<Fault> ordered = faults_;
  // Sorted before the cut, so of 23 gathered faults the 20 with the lowest lines are told. The
  // stable sort keeps faults of one line in the order found.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Fault& a, const Fault& b) { return a.line < b.line; });
  if (ordered.size() > kLimit) ordered.resize(kLimit);
  std::string text;
  for (const Fault& fault : ordered) text += (text.empty() ? "" : "\n") + fault.text;
  // Looks at the gathered faults, not the shortened copy, so the closing line also appears at
  // exactly 20.
  if (full()) {
    text += "\nstopped after " + std::to_string(kLimit) + " faults; mend these and run it again";
  }
  throw ToolError(text);
}

std::string size_refusal(uint64_t size) {
  // 4,294,967,295 bytes still pass; one more is refused as "4.0 GiB".
  if (size <= kLargestDosFile) return "";
  char text[160];
  std::snprintf(text, sizeof text,
                "%.1f GiB: a DOS file holds at most 4,294,967,295 bytes (4 GiB less one)",
                static_cast<double>(size) / (1ull << 30));
  return text;
}

std::string dos_error_text(uint16_t error) {
  switch (error) {
    case DOS_ERR_FILE_NOT_FOUND:
      return "file not found";
    case DOS_ERR_PATH_NOT_FOUND:
      return "path not found";
    case DOS_ERR_TOO_MANY_OPEN:
      return "too many open files";
    case DOS_ERR_ACCESS_DENIED:
      return "access denied";
    case DOS_ERR_WRITE_PROTECT:
      return "write-protected";
    case ERR_SHORT_WRITE:
      return "the disk is full";
    case 30:
      return "read fault";
    default:
      return "DOS error " + std::to_string(error);
  }
}

}  // namespace qz5pack
