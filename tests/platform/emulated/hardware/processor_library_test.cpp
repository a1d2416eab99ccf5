#include "hardware/processor_library.h"

#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <vector>

namespace {

struct OutSeen {
  uint32_t port = 0;
  uint32_t value = 0;
  int calls = 0;
};

void on_out(uc_engine*, uint32_t port, int, uint32_t value, void* seen) {
  auto* out = static_cast<OutSeen*>(seen);
  out->port = port;
  out->value = value;
  ++out->calls;
}

}  // namespace

// Each test runs in a process of its own, so the library is loaded only by
// what the test does.
TEST(ProcessorLibrary, IsLoadedByTheFirstStartOfAProcessorOnly) {
  EXPECT_FALSE(emu::processor_library_loaded());
  uc_engine* uc = nullptr;
  ASSERT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), UC_ERR_OK);
  EXPECT_TRUE(emu::processor_library_loaded());
  EXPECT_EQ(uc_close(uc), UC_ERR_OK);
  EXPECT_STREQ(uc_strerror(UC_ERR_OK), "OK (UC_ERR_OK)");
}

// Every forwarded call reaches the library with its arguments, the
// variable ones of an instruction hook and of a control included.
TEST(ProcessorLibrary, ForwardsEachCallWithAllItsArguments) {
  uc_engine* uc = nullptr;
  ASSERT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), UC_ERR_OK);
  std::vector<uint8_t> memory(0x10000);
  ASSERT_EQ(uc_mem_map_ptr(uc, 0, memory.size(), UC_PROT_ALL, memory.data()), UC_ERR_OK);
  ASSERT_EQ(uc_mem_map(uc, 0x10000, 0x1000, UC_PROT_READ | UC_PROT_WRITE), UC_ERR_OK);
  EXPECT_EQ(uc_mem_protect(uc, 0x10000, 0x1000, UC_PROT_READ), UC_ERR_OK);
  // mov al, 0x5A; out 0x42, al; inc bx
  const uint8_t code[] = {0xB0, 0x5A, 0xE6, 0x42, 0x43};
  ASSERT_EQ(uc_mem_write(uc, 0x100, code, sizeof code), UC_ERR_OK);
  uint8_t back[sizeof code] = {};
  ASSERT_EQ(uc_mem_read(uc, 0x100, back, sizeof back), UC_ERR_OK);
  EXPECT_EQ(back[2], 0xE6);
  OutSeen seen;
  uc_hook hook = 0;
  ASSERT_EQ(uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&on_out), &seen, 1, 0,
                        UC_X86_INS_OUT),
            UC_ERR_OK);
  EXPECT_EQ(uc_ctl_remove_cache(uc, 0x100, 0x100 + sizeof code), UC_ERR_OK);
  uint16_t bx = 41;
  ASSERT_EQ(uc_reg_write(uc, UC_X86_REG_BX, &bx), UC_ERR_OK);
  ASSERT_EQ(uc_emu_start(uc, 0x100, 0x100 + sizeof code, 0, 0), UC_ERR_OK);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.port, 0x42u);
  EXPECT_EQ(seen.value, 0x5Au);
  ASSERT_EQ(uc_reg_read(uc, UC_X86_REG_BX, &bx), UC_ERR_OK);
  EXPECT_EQ(bx, 42);
  EXPECT_EQ(uc_hook_del(uc, hook), UC_ERR_OK);
  EXPECT_EQ(uc_emu_stop(uc), UC_ERR_OK);
  EXPECT_EQ(uc_close(uc), UC_ERR_OK);
}
