#include "media/fat/fat_checker.h"

#include <sstream>

#include "media/fat/disk_image_tools.h"

namespace emu {

namespace fs = std::filesystem;

// What the file system checker finds, in its own words; empty when nothing.
std::string fat_checker_findings(const fs::path& image) {
  const mtools::Result result = mtools::run({"fsck.fat", "-n", fs::absolute(image).string()});
  if (result.status == 0) return "";
  if (result.status != 1) {
    return "fsck.fat could not check it (" + mtools::failure_text(result) + ")";
  }
  // A finding is a line, or an entry's path followed by indented lines that
  // say what is wrong with it; the first one is told.
  std::istringstream lines(result.out);
  std::string line, finding;
  while (std::getline(lines, line)) {
    const bool noise = line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
                       line.find("Leaving filesystem unchanged") != std::string::npos ||
                       line.find(" files, ") != std::string::npos;
    if (noise) continue;
    if (line.rfind("  ", 0) == 0) {
      finding += (finding.empty() ? "" : ": ") + line.substr(2);
      break;
    }
    if (!finding.empty()) break;
    finding = line;
  }
  if (finding.empty()) finding = "damaged";
  return "fsck.fat -n finds it damaged: " + finding;
}

}  // namespace emu
