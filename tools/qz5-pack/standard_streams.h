// Standard input and output as qz5-pack uses them: "-" for a file, every
// write checked, and a closed stream never mistaken for a file opened later.
#pragma once

#include <filesystem>
#include <string>

namespace qz5pack {

// True for the name "-", which stands for standard input or output.
bool is_standard(const std::filesystem::path& path);

// Puts /dev/null, opened the wrong way round, in place of a closed standard
// stream: no file the tool opens takes its number, and a read or write of
// it fails as it should.
void guard_standard_streams();

// Copies standard input into the folder as name; gives the file's path.
// Throws ToolError when standard input cannot be read.
std::filesystem::path take_standard_input(const std::filesystem::path& folder,
                                          const std::string& name);

// Refuses to write packed or binary bytes to a terminal.
void refuse_terminal_output(const std::string& what);

// Copies the file to standard output. Throws ToolError when a write fails.
void give_standard_output(const std::filesystem::path& file);

// Flushes standard output. Gives status unless a write of it
// failed; then says so on standard error, in one line, and gives 1.
int finish_standard_output(int status);

}  // namespace qz5pack
