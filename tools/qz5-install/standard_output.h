// qz5-install's writes to its standard output, checked: a full or closed
// output ends the run with one line and a failing status, as any other
// write error does.
#pragma once

#include <stdexcept>
#include <string_view>

namespace launcher {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the text whole. Throws OutputError naming the cause.
void write_standard_output(std::string_view text);

}  // namespace launcher
