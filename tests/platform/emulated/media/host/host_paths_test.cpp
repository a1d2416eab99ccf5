// Opening beneath a folder's root: by the kernel and one component at a
// time, the same answers; a link or a way up anywhere on the path is refused.
#include "media/host/host_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using emu::host::Walk;

TEST(HostPaths, OpensOnlyWhatLiesBeneathWithoutLinks) {
  qz5test::TempDir temp;
  const fs::path root = temp / "root";
  fs::create_directories(root / "QZ5" / "DATA");
  fs::create_directories(temp / "outside");
  qz5test::write_file(root / "QZ5" / "DATA" / "A.TXT", "a");
  qz5test::write_file(temp / "outside" / "A.TXT", "outside");
  fs::create_directory_symlink(temp / "outside", root / "OUT");
  fs::create_directory_symlink("QZ5", root / "INSIDE");
  fs::create_symlink(temp / "outside" / "A.TXT", root / "QZ5" / "LINK.TXT");
  const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct Case {
    const char* path;
    int flags;
    int error;  // 0: opens
  };
  const Case cases[] = {
      {"QZ5/DATA/A.TXT", O_RDONLY, 0},
      {"QZ5/DATA", O_PATH | O_DIRECTORY, 0},
      {"", O_PATH | O_DIRECTORY, 0},
      {"QZ5/NEW.TXT", O_RDWR | O_CREAT, 0},
      {"OUT/A.TXT", O_RDONLY, ELOOP},          // a link on the way
      {"INSIDE/DATA/A.TXT", O_RDONLY, ELOOP},  // even one that stays inside
      {"QZ5/LINK.TXT", O_RDONLY, ELOOP},       // a link at the end
      {"QZ5/LINK.TXT", O_RDWR | O_CREAT, ELOOP},
      {"QZ5/../../outside/A.TXT", O_RDONLY, EXDEV},
      {"/etc/passwd", O_RDONLY, EXDEV},
      {"QZ5/NONE/A.TXT", O_RDONLY, ENOENT},
  };
  for (const Walk walk : {Walk::kernel, Walk::components}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (walk == Walk::kernel ? " by the kernel" : " by parts"));
      errno = 0;
      const int opened = emu::host::open_beneath(fd, c.path, c.flags, 0644, walk);
      if (c.error == 0) {
        EXPECT_GE(opened, 0) << std::strerror(errno);
      } else {
        EXPECT_EQ(opened, -1);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
      }
      if (opened >= 0) ::close(opened);
    }
  }
  EXPECT_EQ(qz5test::read_file(temp / "outside" / "A.TXT").size(), 7u);  // never cut
  ::close(fd);
}

TEST(HostPaths, BelowGivesThePartUnderTheRoot) {
  EXPECT_EQ(emu::host::below("/a/b", "/a/b/C/D.TXT"), fs::path("C/D.TXT"));
  EXPECT_EQ(emu::host::below("/a/b", "/a/b"), fs::path());
  EXPECT_TRUE(emu::host::below("/a/b", "/a/bc/D.TXT").is_absolute());  // never opened
  EXPECT_TRUE(emu::host::below("/a/b", "/x").is_absolute());
  // Spellings off the plain one, as the components tell them.
  EXPECT_EQ(emu::host::below("/a/b", "/a/b//C/D.TXT"), fs::path("C/D.TXT"));
  EXPECT_EQ(emu::host::below("/a/b", "/a/b/C//D.TXT"), fs::path("C/D.TXT"));
  EXPECT_EQ(emu::host::below("/", "/C/D.TXT"), fs::path("C/D.TXT"));
  EXPECT_TRUE(emu::host::below("/a/b", "/a/b.d/C").is_absolute());
}

}  // namespace
