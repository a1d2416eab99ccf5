#include <gtest/gtest.h>

#include "machine.h"
#include "platform/pc.h"

TEST(Machine, FarAddressesResolveIntoTheMachinesMemory) {
  emu::Machine machine({});
  far_write16(0xB800, 0x0002, 0x0741);
  EXPECT_EQ(machine.memory.at(0xB800, 2), 0x41);
  EXPECT_EQ(machine.memory.at(0xB800, 3), 0x07);
  // Segment and offset overlap as on the real PC: B000:8002 is B800:0002.
  EXPECT_EQ(far_read8(0xB000, 0x8002), 0x41);
  // FFFF:0010 reaches the first byte beyond 1 MiB, not address 0.
  far_write8(0xFFFF, 0x0010, 0x5A);
  EXPECT_EQ(far_read8(0x0000, 0x0000), 0x00);
  EXPECT_EQ(machine.memory.data()[0x100000], 0x5A);
}

TEST(Machine, OnlyOneRunsAtATime) {
  emu::Machine machine({});
  EXPECT_THROW(emu::Machine second({}), std::logic_error);
  EXPECT_EQ(&emu::Machine::current(), &machine);
}
