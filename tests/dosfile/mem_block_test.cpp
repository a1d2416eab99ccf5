/*
 * Checks how a program obtains DOS memory: the first request shrinks the program's own block to
 * make room, and later ones only allocate. The segments and sizes handed back are compared with
 * the block chain walked in the emulated machine and with its memory size.
 */
#include "dosfile/mem_block.h"

#include "fixture.h"

namespace {

class MemBlock : public DosFileTest {
 protected:
  std::vector<emu::DosMemory::Block> chain() const {
    std::vector<emu::DosMemory::Block> blocks;
    EXPECT_TRUE(machine->dos_memory.walk(&blocks));
    return blocks;
  }
};

TEST_F(MemBlock, TheFirstCallCutsTheOwnBlockAndTheSecondOnlyAllocates) {
  uint16_t paragraphs = 4095, segment = 0;
  ASSERT_EQ(mem_block_get(&paragraphs, &segment), 0);
  EXPECT_TRUE(mem_own_block_cut);
  EXPECT_EQ(paragraphs, 4095);
  const auto blocks = chain();
  const uint16_t kept = program_data_segment() - program_prefix_segment() + MEM_KEEP_PARAGRAPHS;
  EXPECT_EQ(blocks.at(0).size, kept);
  // One paragraph between blocks holds the next block's record, hence the + 1 here and for the
  // second block below.
  EXPECT_EQ(segment, program_prefix_segment() + kept + 1);

  uint16_t again = 100, second = 0;
  ASSERT_EQ(mem_block_get(&again, &second), 0);
  EXPECT_EQ(chain().at(0).size, kept);
  EXPECT_EQ(second, segment + 4095 + 1);
  EXPECT_EQ(mem_block_free(second), 0);
  EXPECT_EQ(mem_block_free(second + 1), DOS_ERR_BAD_BLOCK);
}

TEST_F(MemBlock, TooLittleMemoryGivesEightAndTheSizeThatWorks) {
  start(160);
  uint16_t paragraphs = 4095, segment = 0xBEEF;
  const int16_t first = mem_block_get(&paragraphs, &segment);
  EXPECT_EQ(first, DOS_ERR_NO_MEMORY);
  EXPECT_LT(paragraphs, 4095);
  EXPECT_GT(paragraphs, 0);
  EXPECT_EQ(segment, 0xBEEF);
  const uint16_t offered = paragraphs;
  // The refused call left the largest possible size in paragraphs, so passing the same variable
  // again succeeds.
  EXPECT_EQ(mem_block_get(&paragraphs, &segment), 0);
  EXPECT_EQ(paragraphs, offered);
  // A KB is 64 paragraphs of 16 bytes, so 160 KB end at segment 10240.
  EXPECT_EQ(static_cast<uint32_t>(segment) + paragraphs, 160u * 64);  // it reaches the top
}

TEST_F(MemBlock, ARefusedCutOrDamagedRecordsGiveMinusOne) {
  start(100);  // too small to keep 64 KB of data: the cut is refused
  uint16_t paragraphs = 4095, segment = 0;
  EXPECT_EQ(mem_block_get(&paragraphs, &segment), -1);
  EXPECT_EQ(chain().size(), 1u);  // nothing allocated

  start();
  mem_own_block_cut = false;
  // Here the allocation itself fails, and unlike a shortage it must leave the requested size
  // unchanged.
  machine->faults.fail_next(emu::Service::alloc, DOS_ERR_MCB_DESTROYED);
  paragraphs = 4095;
  segment = 0x1234;
  EXPECT_EQ(mem_block_get(&paragraphs, &segment), -1);
  EXPECT_EQ(paragraphs, 4095);
  EXPECT_EQ(segment, 0x1234);
}

}  // namespace
