// `qz5-pack verify`: installs a set from its images, headless, into a
// private drive, as a user would, and compares every installed file with
// what the manifest asks for.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace qz5pack {

struct VerifyOptions {
  std::filesystem::path manifest;
  std::filesystem::path out;  // where `diskettes` put the set
  bool json = false;
};

// One installed or expected file and how it came out.
struct Verdict {
  std::string name;  // the installed name
  enum class Kind { match, content, date, missing, extra } kind = Kind::match;
  std::string detail;
};

struct Verification {
  std::vector<std::filesystem::path> images;
  std::string setup;  // what the installer started at the end, or why nothing
  std::vector<Verdict> verdicts;
  bool all_match() const;
};

// Throws ToolError when the set cannot be installed at all.
Verification verify(const VerifyOptions& options);
void print_verification(const Verification& result, std::ostream& out);
void print_verification_json(const Verification& result, std::ostream& out);
// Verifies and writes the result as asked; true when all match.
bool verify_and_report(const VerifyOptions& options, std::ostream& out);

}  // namespace qz5pack
