/*
 * Drives the emulated PC's ports the way a program does and checks what the machine's port model
 * records of it: reads of the CRT status port, the colour select value, timer channel 2, speaker
 * tones and the interrupt flag. The port calls name no machine, so a test builds its machine first
 * and they act on that one. A tone takes both sides: the timer's divisor gives its pitch, and the
 * low two bits of port 61h start and end it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "machine.h"
#include "platform/pc.h"

namespace {

emu::MachineConfig with_adapter(emu::Adapter adapter) {
  emu::MachineConfig config;
  config.adapter = adapter;
  return config;
}

// Programs timer channel 2 for a divisor and pulses the speaker once.
void sound(uint16_t divisor) {
  // B6h selects channel 2 with the low byte first, then the high byte, so the order of the next
  // two writes matters: 1331 is 0533h and goes out as 33h, 05h.
  port_out(0x43, 0xB6);
  port_out(0x42, static_cast<uint8_t>(divisor));
  port_out(0x42, static_cast<uint8_t>(divisor >> 8));
  // The other bits of port 61h are kept, and writing the old value back ends the tone, provided
  // bits 0 and 1 were not both set before.
  uint8_t kept = port_in(0x61);
  port_out(0x61, kept | 0x03);
  port_out(0x61, kept);
}

}  // namespace

TEST(Ports, CrtStatusTurnsBitZeroOverOnEveryReadOfTheAdaptersPort) {
  for (auto [adapter, port] :
       {std::pair{emu::Adapter::mono, 0x3BA}, std::pair{emu::Adapter::cga, 0x3DA},
        std::pair{emu::Adapter::ega, 0x3DA}}) {
    // A new machine for each adapter starts the bit at 0 and the counts at nothing.
    emu::Machine machine(with_adapter(adapter));
    std::vector<int> bits;
    for (int i = 0; i < 4; ++i) bits.push_back(port_in(static_cast<uint16_t>(port)) & 1);
    EXPECT_EQ(bits, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(machine.ports.crt_status_port(), port);
    EXPECT_EQ(machine.ports.status_reads(), 4u);
    // The other adapter's status port is not there: FFh, counted on its own.
    uint16_t other = port == 0x3BA ? 0x3DA : 0x3BA;
    EXPECT_EQ(port_in(other), 0xFF);
    EXPECT_EQ(machine.ports.reads(other), 1u);
    EXPECT_EQ(machine.ports.status_reads(), 4u);
    EXPECT_EQ(machine.ports.reads(static_cast<uint16_t>(port)), 4u);
    machine.ports.clear_history();
    EXPECT_EQ(machine.ports.status_reads(), 0u);
    EXPECT_EQ(machine.ports.reads(other), 0u);
  }
}

TEST(Ports, ColourSelectKeepsWhatWasWritten) {
  emu::Machine machine({});
  port_out(0x3D9, 0x01);
  EXPECT_EQ(machine.ports.colour_select(), 0x01);
  EXPECT_EQ(port_in(0x3D9), 0x01);
}

TEST(Ports, SpeakerOnAndOffMakesOneToneAtTheTimersFrequency) {
  emu::Machine machine({});
  struct Tones : emu::MachineObserver {
    std::vector<emu::ToneEvent> list;
    void tone(const emu::ToneEvent& tone) override { list.push_back(tone); }
  } tones;
  // Declared after the machine and the observer, so it is destroyed before either of them.
  emu::Observing observing(machine.observers, tones);
  const std::vector<emu::ToneEvent>& heard = tones.list;
  sound(1331);
  sound(0);  // a divisor of 0 counts 65536 clocks
  ASSERT_EQ(machine.ports.tones().size(), 2u);
  EXPECT_EQ(machine.ports.tones()[0].divisor, 1331u);
  // The timer's clock of about 1193182 Hz divided by 1331 gives 896.46 Hz; divided by 65536 it
  // gives 18.21 Hz, within the tolerance below.
  EXPECT_NEAR(machine.ports.tones()[0].frequency_hz, 896.46, 0.01);
  EXPECT_EQ(machine.ports.tones()[1].divisor, 65536u);
  EXPECT_NEAR(machine.ports.tones()[1].frequency_hz, 18.2, 0.01);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].divisor, 1331u);
}

TEST(Ports, OnlyGateAndSpeakerTogetherSound) {
  emu::Machine machine({});
  port_out(0x61, 0x01);  // gate alone
  port_out(0x61, 0x00);
  port_out(0x61, 0x02);  // speaker data alone
  port_out(0x61, 0x00);
  port_out(0x61, 0x03);
  port_out(0x61, 0x03);  // still on
  // A tone is listed when it ends, so the one now sounding is not there yet. Clearing the speaker
  // bit alone ends it, and the single entry shows that the repeated 03h started no second tone.
  EXPECT_TRUE(machine.ports.tones().empty());
  EXPECT_TRUE(machine.ports.speaker_on());
  port_out(0x61, 0x01);
  EXPECT_EQ(machine.ports.tones().size(), 1u);
}

TEST(Ports, TimerTwoTakesLowThenHighByteAndIgnoresOtherChannels) {
  emu::Machine machine({});
  port_out(0x43, 0xB6);
  port_out(0x42, 0x33);
  EXPECT_EQ(machine.ports.timer2_divisor(), 65536u);  // loads with the high byte
  port_out(0x42, 0x05);
  EXPECT_EQ(machine.ports.timer2_divisor(), 1331u);
  port_out(0x43, 0x36);  // channel 0: not ours
  // Channel 2 still expects two bytes, so these make 0010h.
  port_out(0x42, 0x10);
  port_out(0x42, 0x00);
  EXPECT_EQ(machine.ports.timer2_divisor(), 0x10u);
  port_out(0x43, 0x96);  // channel 2, low byte only
  port_out(0x42, 0x40);
  EXPECT_EQ(machine.ports.timer2_divisor(), 0x40u);
}

TEST(Ports, InterruptFlagIsKeptAndCounted) {
  emu::Machine machine({});
  EXPECT_TRUE(machine.ports.interrupts_enabled());
  cpu_disable_interrupts();
  EXPECT_FALSE(machine.ports.interrupts_enabled());
  cpu_enable_interrupts();
  // The second call changes nothing in the flag but is counted: the counts are of calls, not of
  // changes.
  cpu_enable_interrupts();
  EXPECT_TRUE(machine.ports.interrupts_enabled());
  EXPECT_EQ(machine.ports.cli_count(), 1u);
  EXPECT_EQ(machine.ports.sti_count(), 2u);
}
