/*
 * Turns a DOS program's request to chain into an execve that replaces this process. The handler
 * returns only if that fails, leaving a message in failure and giving the DOS side an error code.
 */
#include "chain.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "platform/pc.h"

namespace launcher {

namespace {

// The pointers lead into texts, which must outlive them unchanged; execve needs the closing null.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

emu::Program::ChainHandler host_chain_handler(std::function<void()> before_exec,
                                              std::string& failure) {
  // failure is held by reference and must outlive the handler.
  return [before_exec = std::move(before_exec), &failure](const emu::ChainRequest& request) {
    before_exec();
    std::vector<std::string> args = request.args;
    std::vector<std::string> environment = request.environment;
    // Buffered output would be lost once execve replaces the process.
    std::cout.flush();
    std::fflush(nullptr);
    // An ignored signal stays ignored across execve, so the default is restored first.
    std::signal(SIGXFSZ, SIG_DFL);  // ignored only for qz5-install's own writes
    execve(request.host_path.c_str(), pointers(args).data(), pointers(environment).data());
    // Saved at once, before later calls can change errno.
    const int error = errno;
    std::signal(SIGXFSZ, SIG_IGN);
    failure = "the setup program " + request.dos_path + " (" + request.host_path.string() +
              ") cannot run on this host: " + std::strerror(error);
    return static_cast<uint16_t>(error == ENOENT ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_ACCESS_DENIED);
  };
}

}  // namespace launcher
