// The program's start-up, output, exit and chaining on the emulated PC.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class Machine;

// Thrown by dos_exit: the program ends with this status.
struct ProgramExit {
  uint8_t status;
};

// Thrown by the default chain handler once the chain is recorded.
struct ProgramChained {};

// A program to run in this one's place.
struct ChainRequest {
  std::filesystem::path host_path;
  std::string dos_path;
  std::vector<std::string> args;         // argument 0 first
  std::vector<std::string> environment;  // NAME=value entries
};

class Program {
 public:
  // Starts the program; returns only when it cannot be started, with DOS's
  // error.
  using ChainHandler = std::function<uint16_t(const ChainRequest&)>;

  explicit Program(Machine& machine);

  // Standard output: kept for tests, and echoed to the host's stdout unless
  // echo is off.
  void print(std::string_view text);
  const std::string& output() const { return output_; }
  void set_echo(bool echo) { echo_ = echo; }

  uint16_t chain(const char* path, const char* const* args);
  void set_chain_handler(ChainHandler handler) { chain_handler_ = std::move(handler); }
  // The chain the default handler recorded.
  const std::optional<ChainRequest>& chained() const { return chained_; }

  const std::vector<std::string>& environment() const;

 private:
  Machine& machine_;
  std::string output_;
  bool echo_ = true;
  ChainHandler chain_handler_;
  std::optional<ChainRequest> chained_;
};

}  // namespace emu
