// Removing and renaming through the Medium members, the same cases on each
// kind of medium that can be changed: in memory, a host folder and a
// hard-disk image. Each starts from A.TXT (read-only) and SUB\B.TXT, and
// the empty directory EMPTY.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_attribute_bits.h"
#include "image_support.h"
#include "media/fat/disk_image_tools.h"
#include "media/fat/hard_disk_image.h"
#include "media/host/host_folder.h"
#include "media/memory_medium.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using emu::EntryKind;
using emu::Medium;
using emu::MediumPath;

// One row of the table: change runs on a fresh medium, its result must equal error (0 for
// success), and then the paths in after are looked up. A row with an empty after checks the error
// alone.
struct Case {
  const char* what;
  std::function<uint16_t(Medium&)> change;
  uint16_t error;
  // What is there after: each path and its kind (none for gone).
  std::vector<std::pair<MediumPath, EntryKind>> after;
};

// The table is a static built on the first call and shared by the runs on the three kinds of
// medium. The lambdas capture nothing and get the medium as an argument, so no state passes from
// one row to the next.
const std::vector<Case>& cases() {
  using K = EntryKind;
  static const std::vector<Case> table = {
      {"a file goes",
       [](Medium& m) { return m.remove_file({}, "A.TXT"); },
       0,
       {{{"A.TXT"}, K::none}, {{"SUB", "B.TXT"}, K::file}}},
      {"a missing file",
       [](Medium& m) { return m.remove_file({}, "NONE.TXT"); },
       DOS_ERR_FILE_NOT_FOUND,
       {{{"A.TXT"}, K::file}}},
      {"a file in a missing directory",
       [](Medium& m) { return m.remove_file({"NODIR"}, "A.TXT"); },
       DOS_ERR_PATH_NOT_FOUND,
       {{{"A.TXT"}, K::file}}},
      {"a directory is no file",
       [](Medium& m) { return m.remove_file({}, "EMPTY"); },
       DOS_ERR_ACCESS_DENIED,
       {{{"EMPTY"}, K::directory}}},
      {"an empty directory goes",
       [](Medium& m) { return m.remove_directory({}, "EMPTY"); },
       0,
       {{{"EMPTY"}, K::none}}},
      {"a directory with a file stays",
       [](Medium& m) { return m.remove_directory({}, "SUB"); },
       DOS_ERR_ACCESS_DENIED,
       {{{"SUB", "B.TXT"}, K::file}}},
      {"a file is no directory",
       [](Medium& m) { return m.remove_directory({}, "A.TXT"); },
       DOS_ERR_ACCESS_DENIED,
       {{{"A.TXT"}, K::file}}},
      {"a missing directory",
       [](Medium& m) { return m.remove_directory({}, "NODIR"); },
       DOS_ERR_PATH_NOT_FOUND,
       {}},
      {"a file moves to another directory",
       [](Medium& m) { return m.rename({}, "A.TXT", {"SUB"}, "C.TXT"); },
       0,
       {{{"A.TXT"}, K::none}, {{"SUB", "C.TXT"}, K::file}, {{"SUB", "B.TXT"}, K::file}}},
      {"a file is renamed in its directory",
       [](Medium& m) { return m.rename({"SUB"}, "B.TXT", {"SUB"}, "D.TXT"); },
       0,
       {{{"SUB", "B.TXT"}, K::none}, {{"SUB", "D.TXT"}, K::file}}},
      {"a name that is there is not replaced",
       [](Medium& m) { return m.rename({}, "A.TXT", {"SUB"}, "B.TXT"); },
       DOS_ERR_ACCESS_DENIED,
       {{{"A.TXT"}, K::file}, {{"SUB", "B.TXT"}, K::file}}},
      {"a directory is renamed with what it holds",
       [](Medium& m) { return m.rename({}, "SUB", {}, "NEW"); },
       0,
       {{{"SUB"}, K::none}, {{"NEW", "B.TXT"}, K::file}}},
      {"a directory is not moved to another",
       [](Medium& m) { return m.rename({}, "SUB", {"EMPTY"}, "SUB"); },
       DOS_ERR_ACCESS_DENIED,
       {{{"SUB", "B.TXT"}, K::file}, {{"EMPTY", "SUB"}, K::none}}},
      {"a missing entry",
       [](Medium& m) { return m.rename({}, "NONE", {}, "X"); },
       DOS_ERR_FILE_NOT_FOUND,
       {{{"X"}, K::none}}},
      {"into a missing directory",
       [](Medium& m) { return m.rename({}, "A.TXT", {"NODIR"}, "X"); },
       DOS_ERR_PATH_NOT_FOUND,
       {{{"A.TXT"}, K::file}}},
  };
  return table;
}

EntryKind kind_of(Medium& medium, const MediumPath& path) {
  const MediumPath dir(path.begin(), path.end() - 1);
  return medium.look_up(dir, path.back()).kind;
}

// The parameter names the kind of medium and make() builds it. The tests talk to it through Medium
// alone, so the same expectations hold for the three kinds. Each test instance is a new fixture
// with its own temp.
class MediumRemoval : public ::testing::TestWithParam<std::string> {
 protected:
  // A fresh medium of the kind, with the files of every case.
  std::shared_ptr<Medium> make() {
    // The lengths differ on purpose of the check further down: a moved A.TXT is known again by its
    // two bytes.
    const std::vector<uint8_t> a = {'a', 'a'}, b = {'b'};
    const std::string& kind = GetParam();
    if (kind == "memory") {
      auto medium = std::make_shared<emu::MemoryMedium>();
      medium->put_file("A.TXT", a, 0, DOS_ATTR_READ_ONLY);
      medium->put_file("SUB\\B.TXT", b);
      medium->put_directory("EMPTY");
      return medium;
    }
    if (kind == "folder") {
      const fs::path root = temp.path() / "c";
      fs::create_directories(root / "SUB");
      fs::create_directories(root / "EMPTY");
      qz5test::write_file(root / "A.TXT", a);
      qz5test::write_file(root / "SUB" / "B.TXT", b);
      // The missing write permission is what the folder shows as the read-only bit. It is taken
      // away after write_file, which needs it to fill the file.
      fs::permissions(root / "A.TXT", fs::perms::owner_write, fs::perm_options::remove);
      return std::make_shared<emu::HostFolder>(root, emu::HostFolder::Use::changes);
    }
    // Reached by "image" and by any other parameter that is neither "memory" nor "folder". A new
    // kind needs its own branch above, or it is tested as an image without notice.
    const fs::path image = temp.path() / "c.img";
    // The "+r" on A.TXT stands for what DOS_ATTR_READ_ONLY and the removed permission do in the
    // other two branches.
    qz5test::make_image(
        image, 1440,
        {{"A.TXT", a, {1995, 6, 1, 12, 0, 0}, "+r"}, {"SUB/B.TXT", b, {1995, 6, 1, 12, 0, 0}, ""}});
    // EMPTY goes into the image file before load() takes it up. EXPECT_EQ is used because the
    // ASSERT macros return without a value, which a function returning a medium can't do.
    EXPECT_EQ(emu::mtools::run({"mmd", "-i", image.string(), "::/EMPTY"}).status, 0);
    auto medium = emu::HardDiskImage::load(image);
    medium->ready();
    return medium;
  }

  // Holds the host files of the folder and image kinds. The memory kind leaves it unused.
  qz5test::TempDir temp;
};

TEST_P(MediumRemoval, EachCaseGivesItsErrorAndLeavesItsEntries) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // The previous row's files would spoil the next one: D.TXT would still be in the host folder's
    // SUB after the rename row. remove_all takes the directory itself too, so it is made again.
    // The previous medium is already gone, as its pointer ended with the loop body.
    fs::remove_all(temp.path());
    fs::create_directories(temp.path());
    std::shared_ptr<Medium> medium = make();
    EXPECT_EQ(c.change(*medium), c.error);
    // As the medium keeps it, and as it finds it again in the next call.
    for (bool again : {false, true}) {
      if (again) medium->next_call();
      for (const auto& [path, kind] : c.after) {
        EXPECT_EQ(kind_of(*medium, path), kind) << path.back() << (again ? ", read again" : "");
      }
      // The listing is checked beside look_up because the two could disagree, for example if a
      // removed name could no longer be found but was still listed.
      const std::vector<std::string>* root = medium->list({});
      ASSERT_NE(root, nullptr);
      for (const auto& [path, kind] : c.after) {
        // Only one-part paths can appear among the root's names: {"SUB", "B.TXT"} is skipped,
        // {"A.TXT"} is counted.
        if (path.size() != 1) continue;
        // Counting catches a doubled name as well as a missing one: an entry that is there must
        // give exactly 1, a removed one 0.
        EXPECT_EQ(std::count(root->begin(), root->end(), path[0]), kind == EntryKind::none ? 0 : 1)
            << path[0] << " in the root's names";
      }
    }
  }
}

// A moved file keeps its bytes, its date and its read-only bit.
TEST_P(MediumRemoval, AMovedFileKeepsWhatItHeld) {
  std::shared_ptr<Medium> medium = make();
  // A copy taken before the move. The date is compared with it and not with a constant, since the
  // kinds start from different ones: 0 in memory, 1995 in the image, the time of writing in the
  // folder.
  const emu::EntryInfo before = medium->look_up({}, "A.TXT");
  ASSERT_EQ(medium->rename({}, "A.TXT", {"SUB"}, "C.TXT"), 0);
  // The look-up that follows must find the file as a later call would, not only as the rename left
  // it.
  medium->next_call();
  const emu::EntryInfo after = medium->look_up({"SUB"}, "C.TXT");
  EXPECT_EQ(after.size, 2u);
  EXPECT_EQ(after.modified, before.modified);
  // Masked to the one bit, as the kinds may differ in the other attributes.
  EXPECT_EQ(after.attributes & DOS_ATTR_READ_ONLY, DOS_ATTR_READ_ONLY);
  std::unique_ptr<emu::MediumFile> file;
  ASSERT_EQ(medium->open({"SUB"}, "C.TXT", emu::OpenMode::read, &file), 0);
  uint8_t bytes[4] = {};
  uint32_t done = 0;
  // Asks for 4 bytes of a 2-byte file: a read past the end succeeds, and done tells how much came.
  EXPECT_EQ(file->read(0, bytes, 4, &done), 0);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(bytes[0], 'a');
}

// These strings are the ones make() compares with.
INSTANTIATE_TEST_SUITE_P(Media, MediumRemoval, ::testing::Values("memory", "folder", "image"));

}  // namespace
