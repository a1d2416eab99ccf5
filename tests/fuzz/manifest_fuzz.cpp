// Any text as a diskette manifest: the parser gives entries that keep to
// the manifest's rules, or refuses with a ToolError of a line per fault,
// each naming the manifest and a line of it, in the order of the lines and
// no more than the limit; no other exception, no crash.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "errors.h"
#include "manifest.h"
#include "stamp.h"
#include "stored_name.h"

namespace {

const std::string LABEL = "fuzz.manifest";

void check(bool condition) {
  if (!condition) std::abort();
}

// "fuzz.manifest:N: what" with N a line of the text; gives N.
unsigned long check_fault(const std::string& message, const std::string& text) {
  check(message.rfind(LABEL + ":", 0) == 0);
  const std::size_t start = LABEL.size() + 1;
  const std::size_t colon = message.find(": ", start);
  check(colon != std::string::npos && colon > start);
  const std::string number = message.substr(start, colon - start);
  check(number.find_first_not_of("0123456789") == std::string::npos && number.size() < 12);
  const auto line = std::stoul(number);
  const auto lines = static_cast<unsigned long>(std::count(text.begin(), text.end(), '\n')) + 1;
  check(line >= 1 && line <= lines);
  check(colon + 2 < message.size());  // says what is wrong
  return line;
}

void check_refusal(const std::string& message, const std::string& text) {
  std::istringstream lines(message);
  unsigned long previous = 0;
  std::size_t faults = 0;
  for (std::string fault; std::getline(lines, fault);) {
    if (faults == qz5pack::Faults::kLimit) {
      check(fault.rfind("stopped after ", 0) == 0);
      check(!std::getline(lines, fault));
      return;
    }
    const unsigned long line = check_fault(fault, text);
    check(line > previous);  // one fault a line, in order
    previous = line;
    ++faults;
  }
  check(faults >= 1);
}

void check_entries(const qz5pack::Manifest& manifest) {
  if (manifest.format) check(qz5pack::is_floppy_format(*manifest.format));
  int previous_line = 0;
  for (const qz5pack::ManifestFile& file : manifest.files) {
    check(file.line >= previous_line);  // a folder source gives several of one line
    previous_line = file.line;
    check(file.diskette >= 1 && file.diskette <= 99);
    check(file.source.is_absolute());
    check(qz5pack::name_refusal(file.disk_name).empty());
    if (file.packed) check(qz5pack::name_refusal(file.stored_name).empty());
    if (file.stamp) {
      const auto when = qz5pack::parse_calendar(*file.stamp);
      check(when.has_value());
      std::string why;
      check(qz5pack::stamp_of(*when, &why).has_value());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  try {
    check_entries(qz5pack::parse_manifest(in, "/qz5-fuzz/base", LABEL));
  } catch (const qz5pack::ToolError& error) {
    check_refusal(error.what(), text);
  }
  return 0;
}
