#pragma once

namespace emu {

class FaultPlan {};

}  // namespace emu
