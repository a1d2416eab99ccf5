/*
 * Answers the program's port reads and writes and turns its use of the speaker into tones. out()
 * logs each write, then passes it to the register it belongs to. Timer writes set channel 2's
 * divisor, which write_system_control() reads when the speaker goes off.
 */
#include "hardware/ports.h"

#include "machine.h"

namespace emu {

Ports::Ports(Machine& machine)
    : machine_(machine),
      crt_status_port_(machine.config().adapter == Adapter::mono ? 0x3BA : 0x3DA) {}

uint8_t Ports::in(uint16_t port) {
  if (port == crt_status_port_) {
    ++status_reads_;
    crt_status_ ^= 0x01;
    return crt_status_;
  }
  ++reads_[port];
  switch (port) {
    case COLOUR_SELECT:
      return colour_select_;
    case SYSTEM_CONTROL:
      return system_control_;
    default:
      return 0xFF;
  }
}

void Ports::out(uint16_t port, uint8_t value) {
  writes_.push_back({port, value});
  switch (port) {
    case COLOUR_SELECT:
      colour_select_ = value;
      break;
    case TIMER_CONTROL:
      write_timer_control(value);
      break;
    case TIMER_CHANNEL_2:
      write_timer2(value);
      break;
    case SYSTEM_CONTROL:
      write_system_control(value);
      break;
    default:
      break;
  }
}

void Ports::disable_interrupts() {
  interrupts_enabled_ = false;
  ++cli_count_;
}

void Ports::enable_interrupts() {
  interrupts_enabled_ = true;
  ++sti_count_;
}

void Ports::clear_history() {
  reads_.clear();
  status_reads_ = 0;
  writes_.clear();
  tones_.clear();
  cli_count_ = 0;
  sti_count_ = 0;
}

uint64_t Ports::reads(uint16_t port) const {
  if (port == crt_status_port_) return status_reads_;
  auto found = reads_.find(port);
  return found == reads_.end() ? 0 : found->second;
}

// Control word: bits 6-7 the channel, bits 4-5 the access mode (0 latches
// the count, which this timer does not model), bits 1-3 the mode.
void Ports::write_timer_control(uint8_t value) {
  // B6h is 10 11 011 0 in bits: channel 2, low byte then high.
  if ((value >> 6) != 2) return;
  uint8_t access = (value >> 4) & 0x03;
  if (access == 0) return;
  timer2_access_ = access;
  timer2_expect_high_ = access == 2;
  // A high-only load keeps the latch's low byte, so that must start at 0.
  timer2_latch_ = 0;
}

void Ports::write_timer2(uint8_t value) {
  if (timer2_expect_high_) {
    timer2_latch_ = static_cast<uint16_t>((timer2_latch_ & 0x00FF) | (value << 8));
    timer2_expect_high_ = timer2_access_ == 2;  // high-only stays on the high byte
  } else {
    timer2_latch_ = value;
    timer2_expect_high_ = timer2_access_ == 3;
    if (timer2_access_ == 3) return;  // the divisor loads with its high byte
  }
  // In access mode 3, A9h then 04h gives 04A9h = 1193, about 1000 Hz. Turning 0 into 65536 also
  // keeps the frequency's division from meeting a zero.
  timer2_divisor_ = timer2_latch_ == 0 ? 65536 : timer2_latch_;
}

void Ports::write_system_control(uint8_t value) {
  // Taken before the register changes, so that only going from on to off makes a tone; repeated
  // writes with the speaker on make none.
  bool was_on = speaker_on();
  system_control_ = value;
  if (was_on && !speaker_on()) {
    ToneEvent tone{timer2_divisor_, TIMER_CLOCK_HZ / timer2_divisor_};
    tones_.push_back(tone);
    machine_.observers.tone(tone);
  }
}

}  // namespace emu
