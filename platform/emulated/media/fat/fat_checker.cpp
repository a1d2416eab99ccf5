#include "media/fat/fat_checker.h"

#include <sstream>
#include <vector>

#include "media/fat/disk_image_tools.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

// The checker's findings, each a line, or an entry's path with the first
// indented line under it that says what is wrong with it.
std::vector<std::string> findings_of(const std::string& output) {
  std::vector<std::string> findings;
  std::istringstream lines(output);
  bool said = false;  // the last finding has its indented line
  for (std::string line; std::getline(lines, line);) {
    const bool noise = line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
                       line.find("Leaving filesystem unchanged") != std::string::npos ||
                       line.find(" files, ") != std::string::npos;
    if (noise) continue;
    if (line.rfind("  ", 0) != 0) {
      findings.push_back(line);
      said = false;
    } else if (!findings.empty() && !said) {
      findings.back() += ": " + line.substr(2);
      said = true;
    }
  }
  return findings;
}

// A note about the volume's label (kept in the boot sector, the root
// directory or both): nothing that a file would be installed wrong for.
bool about_the_label(const std::string& finding) {
  return finding.find("label") != std::string::npos || finding.find("Label") != std::string::npos;
}

}  // namespace

// What the file system checker finds, in its own words; empty when nothing
// that matters to the files.
std::string fat_checker_findings(const fs::path& image) {
  const mtools::Result result = mtools::run({"fsck.fat", "-n", fs::absolute(image).string()});
  if (result.status == 0) return "";
  if (result.status != 1) {
    return "fsck.fat could not check it (" + mtools::failure_text(result) + ")";
  }
  const std::vector<std::string> findings = findings_of(result.out);
  for (const std::string& finding : findings) {
    if (!about_the_label(finding)) return "fsck.fat -n finds it damaged: " + finding;
  }
  if (!findings.empty()) return "";  // the label's notes alone
  return "fsck.fat -n finds it damaged, but names no finding (" + mtools::failure_text(result) + ")";
}

}  // namespace emu
