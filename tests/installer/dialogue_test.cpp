// The dialogue's fix rules for its two fields: what a typed source drive
// and destination become before the run uses them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "installer/install.h"

namespace qz5test {
namespace {

TEST(InstallerFixRules, SourceDrive) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A:", "A:"}, {"b:", "b:"}, {"a", "a"}, {"X:", "A:"}, {"c", "A"}, {"", "A"}, {"1:", "A:"},
  };
  for (const auto& [typed, fixed] : cases) {
    char buffer[4] = {};
    std::strncpy(buffer, typed.c_str(), sizeof buffer - 1);
    install_fix_source(buffer);
    EXPECT_EQ(std::string(buffer), fixed) << typed;
  }
}

TEST(InstallerFixRules, Destination) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\QZ5", "C:\\QZ5"},
      {"f:\\x", "f:\\x"},
      {"g:\\x", "C:\\x"},
      {"D\\QZ5", "D:\\QZ5"},
      {"E", "E:"},
      {"", "C:"},
      {"\\QZ5", "C:QZ5"},
      {"d\\apps", "d:\\apps"},
      // 31 characters typed become 32 with the colon.
      {"D\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\EF", "D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\EF"},
  };
  for (const auto& [typed, fixed] : cases) {
    char buffer[33] = {};
    std::strncpy(buffer, typed.c_str(), sizeof buffer - 1);
    install_fix_destination(buffer);
    EXPECT_EQ(std::string(buffer), fixed) << typed;
  }
}

}  // namespace
}  // namespace qz5test
