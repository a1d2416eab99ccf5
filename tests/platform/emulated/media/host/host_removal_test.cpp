// Removing and renaming on a host folder never reaches outside it: not
// through a directory another program swapped for a link after the drive
// looked at it, not through a link the drive shows, not over a name
// another program has just made; host entries the drive does not show keep
// their directory.
#include <gtest/gtest.h>

#include <string>

#include "media/host/host_folder.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qz5test::read_file;
using qz5test::write_file;

class HostRemoval : public ::testing::Test {
 protected:
  HostRemoval() {
    fs::create_directories(root() / "SUB" / "EMPTY");
    fs::create_directories(outside() / "EMPTY");
    write_file(root() / "SUB" / "B.TXT", "mine");
    write_file(outside() / "B.TXT", "theirs");
  }
  fs::path root() const { return temp.path() / "c"; }
  fs::path outside() const { return temp.path() / "outside"; }
  std::string text(const fs::path& path) const {
    const auto bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
  }

  qz5test::TempDir temp;
  emu::HostFolder folder{root(), emu::HostFolder::Use::changes};
};

// The drive kept SUB's listing; then SUB became a link to a folder outside,
// within the same call. Each change fails, and the outside stays whole.
TEST_F(HostRemoval, ADirectorySwappedForALinkLeadsNowhere) {
  ASSERT_EQ(folder.look_up({"SUB"}, "B.TXT").kind, emu::EntryKind::file);
  ASSERT_EQ(folder.look_up({"SUB"}, "EMPTY").kind, emu::EntryKind::directory);
  fs::rename(root() / "SUB", temp.path() / "kept");
  fs::create_directory_symlink(outside(), root() / "SUB");
  EXPECT_NE(folder.remove_file({"SUB"}, "B.TXT"), 0);
  EXPECT_NE(folder.remove_directory({"SUB"}, "EMPTY"), 0);
  EXPECT_NE(folder.rename({"SUB"}, "B.TXT", {"SUB"}, "C.TXT"), 0);
  EXPECT_EQ(text(outside() / "B.TXT"), "theirs");
  EXPECT_TRUE(fs::is_directory(outside() / "EMPTY"));
  EXPECT_FALSE(fs::exists(outside() / "C.TXT"));
}

// A link inside the folder is an entry of its own: removing it leaves what
// it leads to.
TEST_F(HostRemoval, ALinkInsideGoesItself) {
  fs::create_symlink(root() / "SUB" / "B.TXT", root() / "LINK.TXT");
  ASSERT_EQ(folder.look_up({}, "LINK.TXT").kind, emu::EntryKind::file);
  EXPECT_EQ(folder.rename({}, "LINK.TXT", {}, "MOVED.TXT"), 0);
  EXPECT_TRUE(fs::is_symlink(root() / "MOVED.TXT"));
  EXPECT_EQ(folder.look_up({}, "MOVED.TXT").kind, emu::EntryKind::file);
  EXPECT_EQ(folder.remove_file({}, "MOVED.TXT"), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "MOVED.TXT")));
  EXPECT_EQ(text(root() / "SUB" / "B.TXT"), "mine");
}

// Another program made the new name after the drive found it free.
TEST_F(HostRemoval, ANameMadeMeanwhileIsNotReplaced) {
  ASSERT_EQ(folder.look_up({"SUB"}, "C.TXT").kind, emu::EntryKind::none);
  write_file(root() / "SUB" / "C.TXT", "another program's");
  EXPECT_EQ(folder.rename({"SUB"}, "B.TXT", {"SUB"}, "C.TXT"), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(text(root() / "SUB" / "C.TXT"), "another program's");
  EXPECT_EQ(text(root() / "SUB" / "B.TXT"), "mine");
}

// A name that is no DOS name is still an entry: its directory is not empty.
TEST_F(HostRemoval, HostEntriesTheDriveDoesNotShowKeepTheirDirectory) {
  write_file(root() / "SUB" / "EMPTY" / "a long name.txt", "x");
  ASSERT_EQ(folder.list({"SUB", "EMPTY"})->size(), 0u);
  EXPECT_EQ(folder.remove_directory({"SUB"}, "EMPTY"), DOS_ERR_ACCESS_DENIED);
  EXPECT_TRUE(fs::exists(root() / "SUB" / "EMPTY" / "a long name.txt"));
}

}  // namespace

namespace {

// The drive shows readme.txt as README.TXT: the host name is the one
// removed or renamed, and a rename gives the DOS name.
TEST_F(HostRemoval, AHostNameInAnotherCaseIsChangedByItsOwnSpelling) {
  write_file(root() / "readme.txt", "r");
  write_file(root() / "other.txt", "o");
  EXPECT_EQ(folder.rename({}, "README.TXT", {"SUB"}, "READ.ME"), 0);
  EXPECT_EQ(text(root() / "SUB" / "READ.ME"), "r");
  EXPECT_FALSE(fs::exists(root() / "readme.txt"));
  EXPECT_EQ(folder.remove_file({}, "OTHER.TXT"), 0);
  EXPECT_FALSE(fs::exists(root() / "other.txt"));
}

}  // namespace
