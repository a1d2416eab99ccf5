/*
 * Shows diskettes as the installer will see them, as a table or as JSON. list() turns every path
 * into views first and writes only afterwards, so a failure while reading leaves the output
 * untouched. print_table() and print_json() each work from the finished views alone and read no
 * diskette themselves; when_text() and wrapped() serve the table, which must stay readable in a
 * terminal, while the JSON carries the texts unwrapped.
 */
#include "commands/list.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "json.h"
#include "stamp.h"
#include "stored_name.h"

namespace qz5pack {

namespace {

// An invalid stamp is not passed to stamp_text(); the table gives the reason on a line below the
// row.
std::string when_text(const SeenFile& file) {
  if (!file.stamp_problem.empty()) return "invalid";
  return stamp_text(file.stamp);
}

// The text in lines of at most 80 columns: the first after first_indent,
// the rest after the indent; a word longer than a line stands alone.
std::string wrapped(const std::string& text, size_t first_indent, size_t indent) {
  constexpr size_t kWidth = 80;
  std::string out(first_indent, ' ');
  size_t column = first_indent;
  // True until the current line has a word. It keeps a space from being put before the first word,
  // and keeps a word longer than the line from causing a break that would leave an empty line
  // above it.
  bool line_start = true;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // Steps over the space that ended the word. After the last word this is one past the size,
    // which ends the loop.
    at = end + 1;
    // The 1 is the space before the word. At column 70 a word of 9 bytes ends at 80 and stays; one
    // of 10 would end at 81 and goes to the next line, which starts at the indent. Width is
    // counted in bytes, not in characters.
    if (!line_start && column + 1 + word.size() > kWidth) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
      line_start = true;
    }
    if (!line_start) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_start = false;
  }
  return out + '\n';
}

}  // namespace

void list(const ListOptions& options, std::ostream& out) {
  std::vector<DisketteView> views;
  for (const auto& path : options.paths) {
    // One path can yield several diskettes, such as a set's output folder; they are listed in the
    // order of the paths.
    for (const auto& diskette : diskettes_in(path)) {
      views.push_back(view_diskette(diskette, options.format.value_or(1440)));
    }
  }
  if (options.json) {
    print_json(views, out);
  } else {
    print_table(views, out);
  }
}

// Adds an s for every count but 1, so 0 gives "0 files"; it suits only words with a regular
// plural.
std::string count_of(size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

void print_table(const std::vector<DisketteView>& diskettes, std::ostream& out) {
  bool first = true;
  for (const DisketteView& view : diskettes) {
    if (!first) out << '\n';
    first = false;
    out << view.path.string() << ": ";
    if (!view.archival.empty()) {
      // Picks the article by the first letter, capitals only. front() is allowed here because the
      // name was just found not to be empty.
      const bool vowel = std::string("AEIOU").find(view.archival.front()) != std::string::npos;
      out << (vowel ? "an " : "a ") << view.archival << " image of a " << view.space.format_kb << " KB diskette\n";
    } else {
      out << (view.image ? "a floppy image of " : "a folder, counted as on ")
          << view.space.format_kb << " KB\n";
    }
    if (view.files.empty()) {
      out << "  the installer installs nothing from it\n";
    } else {
      char line[160];
      // The widths here and in the row format below must stay the same, or the headings no longer
      // stand over their columns. Together they make a row of 75 columns.
      std::snprintf(line, sizeof line, "  %-12s %-7s %-12s %-19s %9s %9s\n", "ON DISKETTE", "KIND",
                    "INSTALLS AS", "INSTALLED DATE", "SIZE", "INSTALLED");
      out << line;
      for (const SeenFile& file : view.files) {
        // A file that does not install whole has no installed size: "-".
        const std::string installed =
            file.unreadable ? "-" : std::to_string(file.installed_size);
        // The cast makes the size match %llu whatever its own type is. The temporary strings
        // behind the c_str() calls live until the call has returned.
        std::snprintf(line, sizeof line, "  %-12s %-7s %-12s %-19s %9llu %9s\n",
                      file.name.c_str(), file.packed ? "packed" : "plain",
                      printable(file.installs_as()).c_str(), when_text(file).c_str(),
                      static_cast<unsigned long long>(file.size), installed.c_str());
        out << line;
        // A cut short header takes precedence over an invalid stamp, so at most one of these two
        // lines appears; file.problem is independent of both and may add another.
        if (!file.cut_short.empty()) {
          out << wrapped("it is cut short: it holds " + file.cut_short + ", so no stamp of its own",
                         4, 6);
        } else if (!file.stamp_problem.empty()) {
          out << wrapped("the stored stamp is invalid: " + file.stamp_problem, 4, 6);
        }
        if (!file.problem.empty()) out << wrapped(file.problem, 4, 6);
      }
    }
    if (!view.passed_over.empty()) {
      out << "  passed over by the installer:\n";
      for (const PassedOver& skipped : view.passed_over) {
        out << wrapped(printable(skipped.name) + ": " + printable(skipped.why), 2, 4);
      }
    }
    // Written for a diskette with nothing to install as well, which then reads "0 files to
    // install".
    const DisketteSpace& space = view.space;
    out << "  " << count_of(view.files.size(), "file") << " to install; "
        << kb_text(space.used_bytes()) << " used, "
        << kb_text(space.free_bytes()) << " free\n"
        << "  clusters of " << space.cluster_bytes << " bytes: " << space.clusters_used << " of "
        << space.clusters << " used, " << space.free_clusters() << " free\n"
        << "  root entries: " << space.root_entries_used << " of " << space.root_entries
        << " used, " << space.free_root_entries() << " free\n";
  }
}

// Gives the same facts as the table for scripts: what the table shows as "-" or "invalid" is null
// here, and strings go through json_string() instead of printable().
void print_json(const std::vector<DisketteView>& diskettes, std::ostream& out) {
  out << "{\"diskettes\": [";
  for (size_t d = 0; d < diskettes.size(); ++d) {
    const DisketteView& view = diskettes[d];
    const DisketteSpace& space = view.space;
    out << (d ? ",\n" : "\n") << "  {\"path\": " << json_string(view.path.string())
        << ", \"kind\": \"" << (view.image ? "image" : "folder")
        << "\", \"format_kb\": " << space.format_kb << ", \"archival_format\": "
        << (view.archival.empty() ? "null" : json_string(view.archival))
        << ",\n   \"cluster_bytes\": " << space.cluster_bytes
        << ", \"clusters\": " << space.clusters << ", \"clusters_used\": " << space.clusters_used
        << ", \"root_entries\": " << space.root_entries
        << ", \"root_entries_used\": " << space.root_entries_used << ",\n   \"files\": [";
    for (size_t f = 0; f < view.files.size(); ++f) {
      const SeenFile& file = view.files[f];
      // The problem key holds a single text where the table may print two lines: a cut short
      // header goes first, then an invalid stamp, then file.problem. A file with both an invalid
      // stamp and a problem therefore tells only of the stamp. It is null when neither
      // file.problem nor file.stamp_problem is set.
      out << (f ? ",\n" : "\n") << "    {\"name\": " << json_string(file.name) << ", \"kind\": \""
          << (file.packed ? "packed" : "plain") << "\""
          << ", \"stored_name\": " << (file.packed ? json_string(file.stored_name) : "null")
          << ", \"installs_as\": " << json_string(file.installs_as()) << ", \"installed_date\": "
          << (file.stamp_problem.empty() ? json_string(stamp_text(file.stamp)) : "null")
          << ", \"size\": " << file.size << ", \"installed_size\": "
          << (file.unreadable ? "null" : std::to_string(file.installed_size))
          << ", \"read_only\": " << (file.read_only ? "true" : "false") << ", \"problem\": "
          << (file.problem.empty() && file.stamp_problem.empty()
                  ? "null"
                  : json_string(!file.cut_short.empty() ? "cut short: " + file.cut_short
                                : file.stamp_problem.empty() ? file.problem
                                                             : "invalid stamp: " + file.stamp_problem))
          << "}";
    }
    // The closing bracket gets its own line only after entries, so an empty array is written as
    // [].
    out << (view.files.empty() ? "" : "\n   ") << "],\n   \"passed_over\": [";
    for (size_t p = 0; p < view.passed_over.size(); ++p) {
      out << (p ? ",\n" : "\n") << "    {\"name\": " << json_string(view.passed_over[p].name)
          << ", \"why\": " << json_string(view.passed_over[p].why) << "}";
    }
    out << (view.passed_over.empty() ? "" : "\n   ") << "]}";
  }
  out << "\n]}\n";
}

}  // namespace qz5pack
