/*
 * Tests how the emulated DOS allocates, resizes and frees memory, counted in paragraphs of 16
 * bytes. The blocks form a chain in which each has a header one paragraph below it, so every block
 * costs one paragraph more than its size. At the start the program owns everything, so tests that
 * need free memory shrink its block first.
 */
#include "dos_fixture.h"

namespace {

class DosMemory : public DosTest {
 protected:
  static constexpr uint16_t psp = emu::DosMemory::prefix_segment;
  std::vector<emu::DosMemory::Block> chain() const {
    std::vector<emu::DosMemory::Block> blocks;
    EXPECT_TRUE(machine->dos_memory.walk(&blocks));
    return blocks;
  }
};

TEST_F(DosMemory, TheProgramsBlockReachesTheTopOfConventionalMemory) {
  const auto blocks = chain();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].header, psp - 1);
  EXPECT_EQ(blocks[0].kind, 'Z');
  EXPECT_EQ(blocks[0].owner, psp);
  // 640 KiB is 640 * 64 = 0xA000 paragraphs, where conventional memory ends.
  EXPECT_EQ(blocks[0].size, 0xA000 - psp);
  EXPECT_GT(program_data_segment(), program_prefix_segment());
  EXPECT_EQ(program_prefix_segment(), psp);
  uint16_t segment = 0, largest = 0;
  EXPECT_EQ(dos_alloc(1, &segment, &largest), DOS_ERR_NO_MEMORY);
  EXPECT_EQ(largest, 0);

  start({{'C', {disk()}}}, 256);
  EXPECT_EQ(chain().at(0).size, 256 * 64 - psp);
}

TEST_F(DosMemory, AllocateTakesTheFirstFitAndFreeingLetsItBeReused) {
  uint16_t largest = 0;
  ASSERT_EQ(dos_resize(psp, 0x1000, &largest), 0);
  uint16_t a = 0, b = 0, c = 0;
  ASSERT_EQ(dos_alloc(0x100, &a, &largest), 0);
  ASSERT_EQ(dos_alloc(0x200, &b, &largest), 0);
  ASSERT_EQ(dos_alloc(0x100, &c, &largest), 0);
  // The extra 1 is the new block's header.
  EXPECT_EQ(a, psp + 0x1000 + 1);
  EXPECT_EQ(b, a + 0x100 + 1);
  EXPECT_EQ(c, b + 0x200 + 1);
  ASSERT_EQ(dos_free(b), 0);
  uint16_t d = 0;
  ASSERT_EQ(dos_alloc(0x80, &d, &largest), 0);
  EXPECT_EQ(d, b);  // the first hole that fits
  ASSERT_EQ(dos_free(a), 0);
  ASSERT_EQ(dos_free(d), 0);
  uint16_t e = 0;
  // The two holes and the header between them make 0x100 + 1 + 0x200 = 0x301 paragraphs, enough
  // only once joined.
  ASSERT_EQ(dos_alloc(0x300, &e, &largest), 0);  // the freed neighbours join
  EXPECT_EQ(e, a);
}

TEST_F(DosMemory, TooLargeARequestGivesTheLargestFreeBlock) {
  uint16_t largest = 0, segment = 0;
  ASSERT_EQ(dos_resize(psp, 0x1000, &largest), 0);
  const uint16_t free_size = 0xA000 - psp - 0x1000 - 1;
  EXPECT_EQ(dos_alloc(0xFFFF, &segment, &largest), DOS_ERR_NO_MEMORY);
  EXPECT_EQ(largest, free_size);
  // The size reported is exact: asking for just that much succeeds.
  EXPECT_EQ(dos_alloc(largest, &segment, &largest), 0);
  EXPECT_EQ(chain().back().kind, 'Z');
}

TEST_F(DosMemory, ResizeShrinksAndGrowsIntoFreeNeighbours) {
  uint16_t largest = 0, a = 0, b = 0;
  ASSERT_EQ(dos_resize(psp, 0x1000, &largest), 0);
  ASSERT_EQ(dos_alloc(0x100, &a, &largest), 0);
  ASSERT_EQ(dos_alloc(0x100, &b, &largest), 0);
  EXPECT_EQ(dos_resize(a, 0x180, &largest), DOS_ERR_NO_MEMORY);
  // The block after it is taken, so it can only keep its present size.
  EXPECT_EQ(largest, 0x100);
  ASSERT_EQ(dos_free(b), 0);
  EXPECT_EQ(dos_resize(a, 0x180, &largest), 0);
  const uint16_t top_room = 0xA000 - a;
  EXPECT_EQ(dos_resize(a, top_room + 1, &largest), DOS_ERR_NO_MEMORY);
  EXPECT_EQ(largest, top_room);
  EXPECT_EQ(dos_resize(a, top_room, &largest), 0);
  // Only the program's block and this one are left; no empty block remains at the top.
  EXPECT_EQ(chain().size(), 2u);
}

TEST_F(DosMemory, BadSegmentsAndADamagedChainAreRefused) {
  uint16_t largest = 0, segment = 0;
  ASSERT_EQ(dos_resize(psp, 0x1000, &largest), 0);
  ASSERT_EQ(dos_alloc(0x100, &segment, &largest), 0);
  // A segment counts only if a block begins there, not if it lies inside one.
  EXPECT_EQ(dos_free(segment + 1), DOS_ERR_BAD_BLOCK);
  EXPECT_EQ(dos_resize(0x5000, 1, &largest), DOS_ERR_BAD_BLOCK);
  far_write8(static_cast<uint16_t>(segment - 1), 0, 'X');  // the program wrote over a header
  EXPECT_EQ(dos_alloc(1, &segment, &largest), DOS_ERR_MCB_DESTROYED);
  // The program's own header is intact, but the damage further along is enough to refuse the call.
  EXPECT_EQ(dos_free(psp), DOS_ERR_MCB_DESTROYED);
  EXPECT_EQ(dos_resize(psp, 1, &largest), DOS_ERR_MCB_DESTROYED);
}

}  // namespace
