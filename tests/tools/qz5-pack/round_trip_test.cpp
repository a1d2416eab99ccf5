// From a manifest to diskette images to an installation from them: the
// installed files are the sources, with their dates.
#include <gtest/gtest.h>

#include <fstream>

#include "image_support.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

Bytes text(const std::string& s) {
  return {s.begin(), s.end()};
}

// Gives the same bytes on each run, since the seed is fixed. In every 64 bytes the first 40 are
// letters and the last 24 come from the generator's top byte, so packing meets both repeating and
// irregular data.
Bytes varied(size_t count) {
  Bytes bytes(count);
  uint32_t seed = 12345;
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245U + 12345U;
    // The letter follows i, not the place in the block: i = 0 gives 'a', i = 64 gives 'b' because
    // 64 % 7 is 1. The seed also moves on under the letters, so byte 40 uses its 41st value.
    bytes[i] = static_cast<uint8_t>((i % 64 < 40) ? 'a' + i % 7 : seed >> 24);
  }
  return bytes;
}

struct Product {
  std::string name;  // the installed name, and the source's
  Bytes bytes;
  When installed_when;  // what the installed file must carry
};

// The product's files and the manifest that puts them on two diskettes.
class Distribution {
 public:
  Distribution() {
    const When own{2047, 5, 5, 17, 45, 11};  // an odd second: DOS keeps 17:45:10
    add("README.TXT", text("Read me first.\r\n"), {1989, 6, 15, 14, 30, 46});
    add("LICENSE.TXT", text("Use it well.\r\n"), {1991, 3, 1, 9, 0, 0});
    add("WELCOME.TXT", text("Welcome, welcome, welcome to QZ5.\r\n"), {1995, 8, 24, 11, 15, 30});
    add("MANUAL.TXT", varied(150000), {2003, 10, 1, 8, 0, 0});
    // FAT counts years from 1980 in seven bits, up to 2107, so 2103 lies near the end of what a
    // directory entry can hold.
    add("NOTES.TXT", text("Notes from the future.\r\n"), {2103, 1, 2, 3, 4, 6});
    add("HISTORY.TXT", text("It began in 1989.\r\n"), {2047, 5, 5, 17, 45, 10});
    add("EMPTY.DAT", {}, {2001, 1, 1, 0, 0, 0});
    // The hex escape stops at 's', which is no hex digit, so this is six bytes.
    add("SETUPQZ.COM", text("\xC3setup"), {2010, 2, 3, 12, 0, 0});
    // These three have no date= in the manifest, so their expected dates can come only from the
    // source files. The times are set after add(), because writing a file gives it the current
    // time.
    set_file_time(source_ / "HISTORY.TXT", own);
    set_file_time(source_ / "EMPTY.DAT", {2001, 1, 1, 0, 0, 0});
    set_file_time(source_ / "SETUPQZ.COM", {2010, 2, 3, 12, 0, 0});
    write_file(
        dir_ / "product.txt",
        std::string("# the demo's two diskettes\n"
                    "format 720\n"
                    "1 plain  src/README.TXT  date=1989-06-15 time=14:30:46\n"
                    "1 plain  src/LICENSE.TXT read-only date=1991-03-01 time=09:00:00\n"
                    "1 packed src/WELCOME.TXT as=WELCOME.QZ date=1995-08-24 time=11:15:30\n"
                    "1 plain  src/EMPTY.DAT\n"
                    "2 packed \"src/MANUAL.TXT\" as=MANUAL.QZ date=2003-10-01 time=08:00:00\n"
                    "2 packed src/NOTES.TXT as=NOTES.QZ stored=notes.txt "
                    "date=2103-01-02 time=03:04:06  # far ahead\n"
                    "2 plain  src/HISTORY.TXT\n"
                    "2 plain  src/SETUPQZ.COM\n"));
  }

  const fs::path& dir() const { return dir_.path(); }
  fs::path manifest() const { return dir_ / "product.txt"; }
  const std::vector<Product>& files() const { return files_; }

 private:
  // Writes the source and records what its installed copy must be, so the two cannot drift apart.
  // Creating the folder again on later calls does no harm.
  void add(const std::string& name, const Bytes& bytes, const When& when) {
    fs::create_directories(source_);
    write_file(source_ / name, bytes);
    files_.push_back({name, bytes, when});
  }
  // Must stay above source_, whose initializer uses it: members are initialized in the order they
  // are declared.
  TempDir dir_;
  fs::path source_ = dir_ / "src";
  std::vector<Product> files_;
};

// The same diskettes install the same way as images and as folders. One
// installation per test: the installer's records live for one run.
class RoundTrip : public ::testing::TestWithParam<bool> {};

// Makes both diskettes in either run; the parameter only chooses whether the installer gets the
// images or the folders beside them. What is expected is the same for both.
TEST_P(RoundTrip, ManifestToDiskettesToAnInstallationGivesTheSourcesWithTheirDates) {
  const bool images = GetParam();
  Distribution product;
  const fs::path out = product.dir() / "out";
  const ToolRun made = run_pack({"diskettes", product.manifest().string(), out.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(fs::file_size(out / "disk1.img"), 720u * 1024);
  // The manifest names diskettes 1 and 2 only, so a third image would be a stray.
  EXPECT_FALSE(fs::exists(out / "disk3.img"));

  const std::vector<fs::path> diskettes =
      images ? std::vector<fs::path>{out / "disk1.img", out / "disk2.img"}
             : std::vector<fs::path>{out / "disk1", out / "disk2"};
  // Kept to show at the end that installing leaves the diskette image as it was.
  const Bytes image_before = read_file(out / "disk2.img");
  TempDir c;
  const InstallResult result = install(diskettes, c.path(), "<Enter><Enter>xx");
  ASSERT_TRUE(result.chained) << "exit status " << result.exit_status << ": " << result.output;
  // Has to stop the test on failure, because the next line reads chains[0].
  ASSERT_EQ(result.chains.size(), 1u);
  EXPECT_EQ(result.chains[0].args, (std::vector<std::string>{"C:\\QZ5\\setupqz.com", "/noe"}));

  std::vector<std::string> installed;
  // The iterator's order is unspecified, so both lists are sorted. Comparing whole lists also
  // catches a file that was installed but never asked for.
  for (const auto& entry : fs::directory_iterator(c / "QZ5")) {
    installed.push_back(entry.path().filename().string());
  }
  std::sort(installed.begin(), installed.end());
  std::vector<std::string> expected;
  for (const Product& file : product.files()) expected.push_back(file.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(installed, expected);
  for (const Product& file : product.files()) {
    SCOPED_TRACE(file.name);
    // For the packed files this compares the expansion with the source, as file.bytes holds what
    // was there before packing. EMPTY.DAT must arrive with no bytes at all.
    EXPECT_EQ(read_file(c / "QZ5" / file.name), file.bytes);
    EXPECT_EQ(file_time(c / "QZ5" / file.name), file.installed_when);
  }
  EXPECT_EQ(read_file(out / "disk2.img"), image_before);
}

// The lambda names the two runs Images and Folders in the test's output instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Diskettes, RoundTrip, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "Images" : "Folders"; });

TEST(Diskettes, TheSameManifestMakesTheSameImagesAndReplacesTheOldOnes) {
  Distribution product;
  const fs::path out = product.dir() / "out";
  const std::vector<std::string> args = {"diskettes", product.manifest().string(), out.string()};
  ASSERT_EQ(run_pack(args).status, 0);
  const Bytes first = read_file(out / "disk1.img");
  // The second run goes into the same folder without clearing it, so it must accept the images
  // already there and make the same bytes again.
  ASSERT_EQ(run_pack(args).status, 0);
  EXPECT_EQ(read_file(out / "disk1.img"), first);

  ASSERT_EQ(
      run_pack({"diskettes", product.manifest().string(), out.string(), "--format", "1440"}).status,
      0);  // --format wins over the manifest
  // 1,474,560 bytes where 737,280 stood before, so the older image was really replaced.
  EXPECT_EQ(fs::file_size(out / "disk1.img"), 1440u * 1024);
}

}  // namespace
}  // namespace qz5test
