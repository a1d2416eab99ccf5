// The read loop of a host folder's open files: it asks the host again after
// a short read only where the file may go on, and never loses what it read.
#include "media/host/host_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

// A file of size bytes whose file system hands out at most part bytes a
// read; fail_at makes the read with that number fail with fail_with.
struct PartReader {
  uint64_t size;
  uint32_t part;
  int fail_at = -1;
  int fail_with = 0;
  int calls = 0;

  ssize_t operator()(uint8_t* to, uint32_t length, uint64_t at) {
    if (calls++ == fail_at) {
      errno = fail_with;
      return -1;
    }
    if (at >= size) return 0;
    const uint64_t n = std::min<uint64_t>({length, part, size - at});
    for (uint64_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(at + i);
    return static_cast<ssize_t>(n);
  }
};

TEST(HostFileRead, AsksAgainOnlyWhereTheFileMayGoOn) {
  constexpr uint64_t unknown = UINT64_MAX;
  struct Case {
    const char* what;
    PartReader reader;
    uint64_t position;
    uint32_t count;
    uint64_t known_end;
    int64_t got;
    int calls;
  };
  const Case cases[] = {
      {"short at the known end", {100, 4096}, 0, 512, 100, 100, 1},
      {"short at the known end, from within", {100, 4096}, 60, 512, 100, 40, 1},
      {"read in parts up to the known end", {100, 30}, 0, 512, 100, 100, 4},
      {"read in parts, end unknown", {100, 30}, 0, 512, unknown, 100, 5},
      {"grown past the known end", {100, 4096}, 0, 512, 60, 100, 2},
      {"cut below the known end", {40, 4096}, 0, 512, 100, 40, 2},
      {"all that was asked", {100, 4096}, 0, 50, 100, 50, 1},
      {"at the end already", {100, 4096}, 100, 50, 100, 0, 1},
      {"interrupted, then read", {100, 4096, 0, EINTR}, 0, 512, 100, 100, 2},
      {"an error after some bytes keeps them", {100, 30, 1, EIO}, 0, 512, 100, 30, 2},
      {"an error before any", {100, 30, 0, EIO}, 0, 512, 100, -1, 1},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(c.count, 0xEE);
    errno = 0;
    const int64_t got = emu::host::read_fully(c.reader, c.position, bytes.data(), c.count,
                                              c.known_end);
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(c.reader.calls, c.calls);
    if (got < 0) {
      EXPECT_EQ(errno, EIO);
    }
    for (int64_t i = 0; i < got; ++i) {
      ASSERT_EQ(bytes[static_cast<size_t>(i)], static_cast<uint8_t>(c.position + i)) << i;
    }
  }
}

}  // namespace
