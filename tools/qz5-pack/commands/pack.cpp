/*
 * Packs one file under a header holding its stored name and stamp. pack() settles the name, input,
 * target and stamp before it opens the output, writes header and packed data through a Workspace,
 * and commits only once the codec has reported no error. Standard input and output pass through
 * files in a scratch folder, so the same path-based steps serve them too.
 */
#include "commands/pack.h"

#include <ctime>

#include "codec/packed.h"
#include "progress.h"
#include "standard_streams.h"
#include "stamp.h"
#include "stored_name.h"
#include "workspace.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

// A given --stamp wins, even for standard input; the modification time is used only for a named
// file without one.
FileStamp source_stamp(const PackOptions& options, std::time_t modified) {
  Calendar when{};
  if (options.stamp) {
    const auto parsed = parse_calendar(*options.stamp);
    if (!parsed) {
      throw ToolError("--stamp \"" + *options.stamp +
                      "\": not a date and time of the form YYYY-MM-DD HH:MM:SS");
    }
    when = *parsed;
  } else if (is_standard(options.source)) {
    when = local_calendar(std::time(nullptr));  // standard input has no date: now
  } else {
    when = local_calendar(modified);
  }
  std::string why;
  // A date that parsed well can still be refused here, and why then holds the reason.
  const auto stamp = stamp_of(when, &why);
  if (!stamp) {
    throw ToolError(options.stamp ? "--stamp \"" + *options.stamp + "\": " + why
                                  : options.source.string() + ": its modification time: " + why +
                                        " (give one with --stamp)");
  }
  return *stamp;
}

std::string stored_name(const PackOptions& options) {
  if (!options.name && is_standard(options.source)) {
    throw ToolError("standard input has no name to store: give one with --name");
  }
  // A name from --name goes through the same conversion as the file's own, which is taken without
  // its folders.
  const std::string name = options.name ? default_stored_name(*options.name)
                                        : default_stored_name(options.source.filename().string());
  const std::string refusal = name_refusal(name);
  if (refusal.empty()) return name;
  if (options.name) throw ToolError("--name \"" + *options.name + "\": " + refusal);
  throw ToolError(options.source.string() + ": cannot be stored under its own name: " + refusal +
                  " (give one with --name)");
}

}  // namespace

void pack(const PackOptions& options) {
  const bool to_standard = is_standard(options.destination);
  if (to_standard) refuse_terminal_output("a packed file");
  // Checked before standard input is taken, so an unusable name fails without consuming it.
  const std::string name = stored_name(options);
  std::optional<ScratchFolder> standard;  // standard input or output's file
  if (is_standard(options.source) || to_standard) standard.emplace("qz5-pack");
  const fs::path source = is_standard(options.source)
                              ? take_standard_input(standard->path(), "STDIN.DAT")
                              : options.source;
  const CheckedInput checked = check_input(source, true);
  const fs::path destination = to_standard ? standard->path() / "PACKED.DAT" : options.destination;
  const fs::path folder = check_target(destination, options.force);
  // Made before the output is opened, so a bad stamp stops the run first.
  const PackedHeader header = make_header(name, source_stamp(options, checked.modified));
  const InputFile input(source, checked, folder);
  OutputFile output(destination, folder);
  {
    Workspace space(input, output.directory());
    space.open_output(output);
    Progress progress(input.size(), options.progress);
    if (progress.shown()) {
      space.watch_input([&progress](uint64_t taken) { progress.update(taken); });
    }
    packed_write_header(space.output(), &header);
    pack_stream(options.method, space.input(), space.output());
    progress.update(input.size());
    // Must come before the commit: throwing here skips it. It is given the source as the user
    // named it, not the scratch copy.
    fail_on_codec_error(options.source);
    space.close_input();
    space.close_output();
  }
  output.commit();
  // The packed file lies in the scratch folder, so it is passed on after the commit and while that
  // folder still exists.
  if (to_standard) give_standard_output(destination);
}

}  // namespace qz5pack
