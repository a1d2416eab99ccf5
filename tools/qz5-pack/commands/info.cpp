/*
 * Tells for each file whether it carries a packed header and, if so, which name and stamp are
 * stored in it. info() takes the files in order: look_at() gathers one file's findings in a
 * FileInfo, and print_line() or print_json() writes them before the next file is read. A ToolError
 * from one file becomes text in its record, so the remaining files are still looked at and only
 * the result turns false.
 */
#include "commands/info.h"

#include <ostream>

#include "codec/packed.h"
#include "json.h"
#include "standard_streams.h"
#include "stamp.h"
#include "stored_name.h"
#include "workspace.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

// What info tells of one file.
struct FileInfo {
  std::string path;
  std::string error;  // when it could not be read
  bool packed = false;
  uint64_t size = 0;
  std::string name;
  std::string cut_short;  // the file ends inside its header: no name nor stamp to tell
  std::string name_refusal;
  FileStamp stamp{};
  // Empty when the stamp is valid; the printers call stamp_text() only then.
  std::string stamp_problem;
};

// Fills the record in stages and returns at the first finding that leaves nothing more to tell, so
// later fields keep their defaults.
FileInfo look_at(const fs::path& file) {
  FileInfo seen;
  seen.path = file.string();
  try {
    // Declared ahead of the input so that it is destroyed after it: the copy of standard input
    // lies in this folder.
    std::optional<ScratchFolder> standard;
    fs::path host = file;
    if (is_standard(file)) {
      standard.emplace("qz5-pack");
      host = take_standard_input(standard->path(), "STDIN.DAT");
    }
    const InputFile input(host);
    seen.size = input.size();
    PackedHeader header{};
    {
      Workspace space(input, {});
      packed_read_header(space.input(), &header);
      space.close_input();
    }
    seen.packed = packed_is_packed(&header);
    if (!seen.packed) return seen;
    // Must come before the name and stamp are taken, or they would be told from bytes the file
    // does not hold.
    seen.cut_short = header_cut_short(seen.size);
    if (!seen.cut_short.empty()) return seen;
    seen.name = header_name(header);
    seen.name_refusal = name_refusal(seen.name);
    seen.stamp = header.stamp;
    seen.stamp_problem = stamp_problem(header.stamp);
  } catch (const ToolError& error) {
    seen.error = error.what();
  }
  return seen;
}

void print_line(const FileInfo& seen, std::ostream& out) {
  out << seen.path << ": ";
  if (!seen.packed) {
    out << "not packed, " << seen.size << " bytes\n";
    return;
  }
  if (!seen.cut_short.empty()) {
    out << "packed, cut short: " << seen.cut_short << '\n';
    return;
  }
  out << "packed, name " << printable(seen.name);
  if (!seen.name_refusal.empty()) out << " (refused: " << seen.name_refusal << ")";
  out << ", stamp "
      << (seen.stamp_problem.empty() ? stamp_text(seen.stamp)
                                     : "invalid (" + seen.stamp_problem + ")")
      << ", " << seen.size << " bytes\n";
}

// The keys depend on the outcome: a failed file has only path and error, a plain one path, kind
// and size.
void print_json(const FileInfo& seen, std::ostream& out) {
  out << "{\"path\": " << json_string(seen.path);
  if (!seen.error.empty()) {
    out << ", \"error\": " << json_string(seen.error) << "}";
    return;
  }
  out << ", \"kind\": \"" << (seen.packed ? "packed" : "plain") << "\", \"size\": " << seen.size;
  if (seen.packed && !seen.cut_short.empty()) {
    out << ", \"cut_short\": " << json_string(seen.cut_short);
  } else if (seen.packed) {
    out << ", \"stored_name\": " << json_string(seen.name)
        << ", \"name_refused\": " << json_string_or_null(seen.name_refusal)
        << ", \"stamp\": "
        << (seen.stamp_problem.empty() ? json_string(stamp_text(seen.stamp)) : "null")
        << ", \"stamp_problem\": " << json_string_or_null(seen.stamp_problem);
  }
  out << "}";
}

}  // namespace

bool info(const std::vector<fs::path>& files, bool json, std::ostream& out, std::ostream& err) {
  bool all_read = true;
  if (json) out << "{\"files\": [";
  for (size_t i = 0; i < files.size(); ++i) {
    const FileInfo seen = look_at(files[i]);
    if (!seen.error.empty()) {
      err << "qz5-pack: " << seen.error << '\n';
      all_read = false;
    }
    if (json) {
      out << (i ? ",\n  " : "\n  ");
      print_json(seen, out);
    } else if (seen.error.empty()) {
      print_line(seen, out);
    }
  }
  if (json) out << "\n]}\n";
  return all_read;
}

}  // namespace qz5pack
