// An expansion onto a full drive ends at the output's first failed write,
// with the rest of its input unread, whichever layer writes the bytes.
#include <gtest/gtest.h>

#include "codec_fixture.h"

TEST_F(CodecTest, ExpansionsEndAtTheFirstFailedWrite) {
  // Zeros: a short stream that expands to many buffers-full.
  const Bytes zeros(200000, 0x00);
  const struct {
    const char* name;
    CodecOp pack, expand;
  } layers[] = {{"lzw", lzw_pack, lzw_expand},
                {"rle", rle_pack, rle_expand},
                {"lzw-rle", lzw_rle_pack, lzw_rle_expand}};
  for (const auto& layer : layers) {
    const Bytes stream = run(layer.pack, zeros);
    // The drive fills with the first write (a write of 0 bytes) or in the
    // middle of the second.
    for (const uint64_t free_space : {uint64_t(0), uint64_t(24)}) {
      std::filesystem::remove(temp / "OUT.BIN");  // its room would come free
      machine->faults.limit_free_space('C', free_space);
      FileChannel* in = open_input(stream, 16);
      FileChannel* out = open_output(16);
      layer.expand(in, out);
      EXPECT_GT(in->remaining, stream.size() / 2) << layer.name << " " << free_space;
      EXPECT_EQ(out->first_error, ERR_SHORT_WRITE);
      EXPECT_EQ(close_all(), Bytes(free_space, 0x00)) << layer.name;
      machine->faults.clear();
    }
  }
}
