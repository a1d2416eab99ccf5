// The seam's port and interrupt-flag services on the current emulated
// machine.
#include "machine.h"
#include "platform/pc.h"

using emu::Machine;

uint8_t port_in(uint16_t port) {
  return Machine::current().ports.in(port);
}

void port_out(uint16_t port, uint8_t value) {
  Machine::current().ports.out(port, value);
}

void cpu_disable_interrupts() {
  Machine::current().ports.disable_interrupts();
}

void cpu_enable_interrupts() {
  Machine::current().ports.enable_interrupts();
}
