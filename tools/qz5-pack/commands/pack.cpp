#include "commands/pack.h"

#include <sys/stat.h>

#include <ostream>

#include "codec/packed.h"
#include "diskette_view.h"
#include "progress.h"
#include "stamp.h"
#include "stored_name.h"
#include "workspace.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

FileStamp source_stamp(const PackOptions& options) {
  Calendar when{};
  if (options.stamp) {
    const auto parsed = parse_calendar(*options.stamp);
    if (!parsed) {
      throw ToolError("--stamp \"" + *options.stamp +
                      "\": not a date and time of the form YYYY-MM-DD HH:MM:SS");
    }
    when = *parsed;
  } else {
    struct stat status {};
    if (::stat(options.source.c_str(), &status) != 0) {
      throw ToolError(options.source.string() + ": cannot read its modification time");
    }
    when = local_calendar(status.st_mtime);
  }
  std::string why;
  const auto stamp = stamp_of(when, &why);
  if (!stamp) {
    throw ToolError(options.stamp ? "--stamp \"" + *options.stamp + "\": " + why
                                  : options.source.string() + ": its modification time: " + why +
                                        " (give one with --stamp)");
  }
  return *stamp;
}

std::string stored_name(const PackOptions& options) {
  const std::string name = options.name ? default_stored_name(*options.name)
                                        : default_stored_name(options.source.filename().string());
  const std::string refusal = name_refusal(name);
  if (refusal.empty()) return name;
  if (options.name) throw ToolError("--name \"" + *options.name + "\": " + refusal);
  throw ToolError(options.source.string() + ": cannot be stored under its own name: " + refusal +
                  " (give one with --name)");
}

void fail_on_codec_error(const fs::path& file) {
  const std::string text = codec_error_text();
  if (!text.empty()) throw ToolError(file.string() + ": damaged stream: " + text);
}

// Refuses an input DOS could not hold, before anything is written.
void refuse_too_large(const fs::path& file) {
  std::error_code error;
  const uint64_t size = fs::file_size(file, error);
  if (error) return;  // the input's own checks name it
  const std::string refusal = size_refusal(size);
  if (!refusal.empty()) throw ToolError(file.string() + ": " + refusal);
}

}  // namespace

void pack(const PackOptions& options) {
  refuse_too_large(options.source);
  const InputFile input(options.source, fs::absolute(options.destination).parent_path());
  const std::string name = stored_name(options);
  const PackedHeader header = make_header(name, source_stamp(options));
  OutputFile output(options.destination, options.force);
  {
    Workspace work(input, &output);
    Progress progress(input.size(), true);
    if (progress.shown()) work.watch_input([&progress](uint64_t taken) { progress.update(taken); });
    packed_write_header(work.output(), &header);
    pack_stream(options.method, work.input(), work.output());
    progress.update(input.size());
    fail_on_codec_error(options.source);
    work.close_input();
    work.close_output();
  }
  output.commit();
}

fs::path unpack(const UnpackOptions& options) {
  refuse_too_large(options.packed);
  const InputFile input(options.packed, options.directory);
  std::optional<OutputFile> output;
  PackedHeader header{};
  {
    Workspace probe(input, nullptr);
    packed_read_header(probe.input(), &header);
  }
  if (!packed_is_packed(&header)) throw ToolError(options.packed.string() + ": not a packed file");
  const std::string name = header_name(header);
  const std::string refusal = name_refusal(name);
  if (!refusal.empty()) {
    throw ToolError(options.packed.string() + ": the stored name \"" + name +
                    "\" is refused: " + refusal);
  }
  output.emplace(options.directory / name, options.force);
  {
    Workspace work(input, &*output);
    Progress progress(input.size(), true);
    PackedHeader again{};
    packed_read_header(work.input(), &again);
    if (progress.shown()) work.watch_input([&progress](uint64_t taken) { progress.update(taken); });
    expand_stream(options.method, work.input(), work.output());
    progress.update(input.size());
    fail_on_codec_error(options.packed);
    work.close_input();
    work.close_output();
    work.stamp_output(header.stamp);
  }
  output->commit();
  return output->target();
}

bool info(const std::vector<fs::path>& files, std::ostream& out, std::ostream& err) {
  bool all_read = true;
  for (const fs::path& file : files) {
    try {
      const InputFile input(file);
      PackedHeader header{};
      {
        Workspace probe(input, nullptr);
        packed_read_header(probe.input(), &header);
        probe.close_input();
      }
      out << file.string() << ": ";
      if (!packed_is_packed(&header)) {
        out << "not packed, " << input.size() << " bytes\n";
        continue;
      }
      const std::string name = header_name(header);
      out << "packed, name " << printable(name);
      if (!name_refusal(name).empty()) out << " (refused: " << name_refusal(name) << ")";
      const std::string invalid = stamp_problem(header.stamp);
      out << ", stamp "
          << (invalid.empty() ? stamp_text(header.stamp) : "invalid (" + invalid + ")") << ", "
          << input.size() << " bytes\n";
    } catch (const ToolError& error) {
      err << "qz5-pack: " << error.what() << '\n';
      all_read = false;
    }
  }
  return all_read;
}

}  // namespace qz5pack
