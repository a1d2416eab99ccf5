/*
 * Expands one packed file into a staged output that is committed only after every earlier step has
 * succeeded. The header is read first, because the name in it decides the target, and the
 * expansion then goes on from the same input channel. Standard input and standard output pass
 * through a scratch folder, so the steps between work on plain paths.
 */
#include "commands/unpack.h"

#include "codec/packed.h"
#include "progress.h"
#include "standard_streams.h"
#include "stored_name.h"
#include "workspace.h"

namespace fs = std::filesystem;

namespace qz5pack {

fs::path unpack(const UnpackOptions& options) {
  const bool to_standard = is_standard(options.directory);
  if (to_standard) refuse_terminal_output("an expanded file");
  std::optional<ScratchFolder> standard;
  // One folder serves both ends. It is declared ahead of the input and output, so it is destroyed
  // after them.
  if (is_standard(options.packed) || to_standard) standard.emplace("qz5-pack");
  const fs::path packed = is_standard(options.packed)
                              ? take_standard_input(standard->path(), "STDIN.DAT")
                              : options.packed;
  const CheckedInput checked = check_input(packed, true);
  const fs::path directory = to_standard ? standard->path() : options.directory;
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    throw ToolError(options.directory.string() + ": no such directory");
  }
  const InputFile input(packed, checked, directory);
  OutputFile output(directory);
  Workspace space(input, output.directory());
  PackedHeader header{};
  packed_read_header(space.input(), &header);
  if (!packed_is_packed(&header)) throw ToolError(options.packed.string() + ": not a packed file");
  const std::string name = header_name(header);
  const std::string refusal = name_refusal(name);
  // The name comes out of the packed file and is joined to the directory below, so it has to be
  // judged before that.
  if (!refusal.empty()) {
    throw ToolError(options.packed.string() + ": the stored name \"" + printable(name) +
                    "\" is refused: " + refusal);
  }
  output.aim_at(output.directory() / name, options.force || to_standard);
  space.open_output(output);
  // The expansion ends at its first failed write: a drive with room for one
  // byte past the limit ends it there.
  if (options.limit) space.limit_output(*options.limit + 1);
  {
    Progress progress(input.size(), !options.limit);
    if (progress.shown()) {
      space.watch_input([&progress](uint64_t taken) { progress.update(taken); });
    }
    expand_stream(options.method, space.input(), space.output());
    progress.update(input.size());
  }
  fail_on_codec_error(options.packed);
  space.close_input();
  try {
    space.close_output();
  } catch (const OutputError&) {
    std::error_code unsized;
    // With a limit of 100 the drive holds 101 bytes: a staged size of 101 means too large, while
    // 100 or less means another write failure, which is rethrown.
    if (options.limit && fs::file_size(output.staged(), unsized) > *options.limit) {
      throw ExpansionTooLarge(options.packed.string() + ": expands to more than " +
                              std::to_string(*options.limit) + " bytes");
    }
    throw;
  }
  // Stamped after the close, since a later write would change the file's time.
  space.stamp_output(header.stamp);
  output.commit();
  if (!to_standard) return output.target();
  give_standard_output(output.target());
  return {};
}

}  // namespace qz5pack
