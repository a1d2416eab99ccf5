// Whether another program has a disk image in use: open for writing, or
// locked (PC emulators lock the images they have mounted). Replacing such
// an image would lose that program's writes or be lost to them.
#pragma once

#include <filesystem>
#include <string>

namespace emu {

// Empty when no other process holds the file open for writing or locked;
// otherwise who does, as "process 123 (name) has it open for writing".
// Processes of other users that the host does not show are not seen.
std::string image_in_use(const std::filesystem::path& image);

// The same for writers alone, for a process that holds the image locked
// on a descriptor for reading (reader) and has it open for writing no
// other way at the moment: told at once when no process has the image
// open for writing, else by the processes' descriptors.
std::string image_written_by_others(const std::filesystem::path& image, int reader);

// Who holds the lock that kept this process from locking the image, as
// "process 123 (name)": the lock's owner where the host lists one, else a
// process that has the image open; "another program" when none is seen.
std::string lock_holder_name(const std::filesystem::path& image);

}  // namespace emu
