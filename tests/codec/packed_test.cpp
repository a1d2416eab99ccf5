// The packed header: the magic, the stored name's check, and reading the
// 25 bytes from a channel.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_fixture.h"

namespace {

// The value-initialised header is zero throughout, so a shorter name ends in a zero without one
// being copied. The length must not exceed the 17-byte name field, because memcpy does not check
// it. Exactly 17 fills the field and leaves no terminator, which the name check has to refuse.
PackedHeader header_named(const char* name, size_t length) {
  PackedHeader header{};
  header.magic[0] = 0x34;
  header.magic[1] = 0x12;
  std::memset(header.name, 0, sizeof header.name);
  std::memcpy(header.name, name, length);
  return header;
}
PackedHeader header_named(const char* name) {
  return header_named(name, std::strlen(name));
}

}  // namespace

// The low byte comes first, so 0x34, 0x12 reads as 0x1234, while the swapped pair reads as 0x3412
// and is refused.
TEST(Packed, MagicIsTheLittleEndianWord1234) {
  PackedHeader header = header_named("A");
  EXPECT_TRUE(packed_is_packed(&header));
  header.magic[0] = 0x12;
  header.magic[1] = 0x34;
  EXPECT_FALSE(packed_is_packed(&header));
  header.magic[0] = header.magic[1] = 0xFF;
  EXPECT_FALSE(packed_is_packed(&header));
}

TEST(Packed, StoredNameCheck) {
  const struct {
    PackedHeader header;
    bool valid;
  } cases[] = {
      {header_named("README.TXT"), true},
      {header_named("A"), true},
      {header_named("ABCDEFGH.TXT"), true},  // 12 characters
      {header_named(""), false},
      {header_named("ABCDEFGHI.TXT"), false},  // 13
      {header_named("C:SETUP.EXE"), false},
      {header_named("SUB\\FILE"), false},
      {header_named("SUB/FILE"), false},
      {header_named("ABCDEFGHIJKLMNOPQ", 17), false},  // no zero in the field
  };
  for (const auto& c : cases) {
    // The name is printed through a string of exactly 17 bytes, since the last case has no zero to
    // stop at.
    EXPECT_EQ(packed_name_valid(&c.header), c.valid) << std::string(c.header.name, 17).c_str();
  }
  // What follows the zero is not read.
  PackedHeader header = header_named("A");
  // The zero sits at index 1, and the colons fill indexes 2 to 16. A check that ran past the zero
  // would meet the character that makes C:SETUP.EXE invalid.
  std::memset(header.name + 2, ':', 15);
  EXPECT_TRUE(packed_name_valid(&header));
}

TEST_F(CodecTest, HeaderReadsThroughAChannelWithMissingBytesAs0xFF) {
  PackedHeader written = header_named("DATA.BIN");
  written.stamp = FileStamp{14, 30, 46, 6, 15, 89};
  FileChannel* out = open_output();
  packed_write_header(out, &written);
  channel_put(out, 0x09);
  const Bytes file = close_all();
  // 25 header bytes plus the one data byte 0x09.
  ASSERT_EQ(file.size(), 26u);

  PackedHeader read{};
  packed_read_header(open_input(file), &read);
  EXPECT_EQ(std::memcmp(&read, &written, PACKED_HEADER_SIZE), 0);

  // The header still holds the stamp read before, so a year of 0xFF instead of 89 shows that
  // missing bytes are filled in, not skipped.
  for (const Bytes& short_file : {Bytes{}, Bytes{0x34}}) {
    close_channels();
    packed_read_header(open_input(short_file), &read);
    EXPECT_FALSE(packed_is_packed(&read)) << short_file.size();
    EXPECT_EQ(read.stamp.year, 0xFF);
  }
}
