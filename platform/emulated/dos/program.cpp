/*
 * Collects a program's printed text and turns a request to run another program into a ChainRequest
 * for a replaceable handler. The default handler records the request and throws ProgramChained, so
 * chain() then comes back normally just with an error found beforehand.
 */
#include "dos/program.h"

#include <iostream>

#include "machine.h"
#include "platform/pc.h"

namespace emu {

Program::Program(Machine& machine)
    : machine_(machine), chain_handler_([this](const ChainRequest& request) -> uint16_t {
        chained_ = request;
        throw ProgramChained{};
      }) {}

void Program::print(std::string_view text) {
  output_ += text;
  if (echo_) std::cout << text << std::flush;
}

const std::vector<std::string>& Program::environment() const {
  return machine_.config().environment;
}

uint16_t Program::chain(const char* path, const char* const* args) {
  if (uint16_t fault = machine_.faults.take(Service::chain)) return fault;
  ResolvedPath resolved;
  if (uint16_t error = machine_.files.resolve(path, PathUse::file, &resolved)) return error;
  if (resolved.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (!resolved.exists) return DOS_ERR_FILE_NOT_FOUND;
  ChainRequest request{resolved.host, path, {}, environment()};
  // The list ends at a null pointer, so args itself must not be null.
  for (const char* const* arg = args; *arg != nullptr; ++arg) request.args.emplace_back(*arg);
  return chain_handler_(request);
}

}  // namespace emu
