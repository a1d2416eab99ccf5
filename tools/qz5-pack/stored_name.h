// The name stored in a packed file's header.
#pragma once

#include <cstdint>
#include <string>

#include "codec/packed.h"

namespace qz5pack {

// Empty when the installer would write a file of this name, otherwise why
// it would not: the header's own check, then what DOS accepts as a name.
std::string name_refusal(const std::string& name);
// The stored name a host file gets by default: its name in capitals.
std::string default_stored_name(const std::string& host_name);
// A header with the magic, the name (zeros after it) and the stamp.
PackedHeader make_header(const std::string& name, const FileStamp& stamp);
std::string header_name(const PackedHeader& header);
// Empty when a file that begins with the magic holds its whole header, else
// what it is short of: "2 bytes, less than the 25-byte header of a packed
// file". The rest of such a header reads as FFh bytes, no name nor stamp
// of the file's own.
std::string header_cut_short(uint64_t file_size);
// The text with every byte outside printable ASCII as \xHH, so that a
// damaged name shows what it holds and never controls the terminal.
std::string printable(const std::string& text);

}  // namespace qz5pack
