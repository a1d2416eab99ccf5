// The walls between the emulated PC's layers, read from the sources: media
// keep bytes and may use only DOS's naming and date rules; those rules
// stand alone; no layer under the session knows the installer or the
// session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kEmulated = fs::path(__FILE__).parent_path() / "../../../platform/emulated";

// The quoted includes of every source file under a folder, as
// "file: included".
std::vector<std::string> includes_under(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const std::string included = line.substr(10, line.find('"', 10) - 10);
      found.push_back(fs::relative(entry.path(), kEmulated).string() + ": " + included);
    }
  }
  return found;
}

bool starts(const std::string& text, const std::string& lead) {
  return text.rfind(lead, 0) == 0;
}

// The includes of the folder that break its wall.
std::vector<std::string> breaches(const fs::path& folder, bool (*allowed)(const std::string&)) {
  std::vector<std::string> broken;
  for (const std::string& include : includes_under(folder)) {
    if (!allowed(include.substr(include.find(": ") + 2))) broken.push_back(include);
  }
  return broken;
}

bool dos_rule(const std::string& included) {
  return included == "dos/dos_names.h" || included == "dos/dos_dates.h" ||
         included == "dos/dos_attribute_bits.h";
}

}  // namespace

TEST(Walls, MediaUseNothingOfDosButItsRules) {
  ASSERT_TRUE(fs::is_directory(kEmulated / "media")) << kEmulated;
  const auto allowed = [](const std::string& included) {
    return starts(included, "media/") || starts(included, "platform/host/") ||
           included == "platform/pc.h" || included == "host_calendar.h" || dos_rule(included);
  };
  EXPECT_EQ(breaches(kEmulated / "media", allowed), std::vector<std::string>{});
}

TEST(Walls, DosRulesStandAlone) {
  for (const char* rules : {"dos/dos_names.cpp", "dos/dos_dates.cpp", "host_calendar.cpp"}) {
    std::ifstream in(kEmulated / rules);
    ASSERT_TRUE(in) << rules;
    for (std::string line; std::getline(in, line);) {
      if (!starts(line, "#include \"")) continue;
      const std::string included = line.substr(10, line.find('"', 10) - 10);
      EXPECT_TRUE(dos_rule(included) || included == "host_calendar.h" || included == "platform/pc.h")
          << rules << ": " << included;
    }
  }
}

TEST(Walls, NoLayerUnderTheSessionKnowsTheInstallerOrTheSession) {
  const auto allowed = [](const std::string& included) {
    return !starts(included, "installer/") && !starts(included, "session/");
  };
  for (const char* layer : {"hardware", "bios", "dos", "media"}) {
    EXPECT_EQ(breaches(kEmulated / layer, allowed), std::vector<std::string>{}) << layer;
  }
}
