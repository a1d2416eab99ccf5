/*
 * Turns manifest text into a Manifest, one line at a time. parse_line has words_of split the line,
 * then either sets the format or lets file_lines build the entries, a folder or wildcard giving
 * one for each match. Helpers report a fault by throwing ToolError through a LineReader, which
 * puts the label and line number in front; parse_manifest catches it, stores it in Faults and goes
 * on with the next line. entry_stamp works on a finished entry, because parsing does not look up
 * the source's own time.
 */
#include "manifest.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "dos/dos_names.h"
#include "stamp.h"
#include "stored_name.h"
#include "errors.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

// The words of a line: blanks separate them, double quotes keep blanks in
// one, '#' outside quotes starts a comment.
std::vector<std::string> words_of(const std::string& line, bool* unclosed) {
  std::vector<std::string> words;
  std::string word;
  // in_word is kept apart from whether word is empty, so that "" gives an empty word rather than
  // none. Quotes may open in mid-word: as="MY FILE" gives the one word as=MY FILE, and a '#'
  // inside a word is an ordinary character.
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      quoted = in_word = true;
    } else if (c == '#' && !in_word) {
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  *unclosed = quoted;
  return words;
}

// Carries the place of a line for its fault messages. It keeps a reference to the label, so the
// label must outlive it and must not be a temporary string.
class LineReader {
 public:
  LineReader(const std::string& label, int line) : label_(label), line_(line) {}
  [[noreturn]] void fail(const std::string& what) const {
    throw ToolError(label_ + ":" + std::to_string(line_) + ": " + what);
  }

 private:
  const std::string& label_;
  int line_;
};

// At most four digits are let through, so stoul can neither throw nor overflow: "0002" gives 2,
// while "-1" and "10000" are refused. The range is left to the caller.
unsigned number_of(const std::string& word, const LineReader& at, const char* what) {
  if (word.empty() || word.size() > 4 ||
      word.find_first_not_of("0123456789") != std::string::npos) {
    at.fail("\"" + printable(word) + "\" is not " + what);
  }
  return static_cast<unsigned>(std::stoul(word));
}

// Throws when name_refusal gives a reason; an empty one means the name is accepted. A name the
// user did not give gets a hint at the option that sets it, a given one just extra_hint.
void check_name(const std::string& name, const char* which, const char* option, bool given,
                const LineReader& at, const std::string& extra_hint = "") {
  const std::string refusal = name_refusal(name);
  if (refusal.empty()) return;
  const std::string hint = given ? extra_hint : std::string(" (give one with ") + option + ")";
  at.fail(std::string(which) + " \"" + printable(name) + "\" is refused: " + refusal + hint);
}

// The options after the source: as=, stored=, date=, time=, read-only,
// may-grow.
void apply_options(const std::vector<std::string>& words, ManifestFile& file,
                   const LineReader& at) {
  // The values are gathered before they are used, so time= may stand ahead of date=. file.packed
  // must be set by now, since may-grow and stored= depend on it.
  std::map<std::string, std::string> given;
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "read-only") {
      file.read_only = true;
      continue;
    }
    if (word == "may-grow") {
      if (!file.packed) at.fail("may-grow is for packed files");
      file.may_grow = true;
      continue;
    }
    const size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    if (equals == std::string::npos ||
        (key != "as" && key != "stored" && key != "date" && key != "time")) {
      at.fail("unknown option \"" + printable(word) +
              "\" (as=, stored=, date=, time=, read-only or may-grow)");
    }
    if (!given.emplace(key, word.substr(equals + 1)).second) at.fail(key + "= is given twice");
  }
  if (given.count("as")) file.disk_name = emu::dosname::upper(given["as"]);
  if (given.count("stored")) {
    if (!file.packed) at.fail("stored= is for packed files; a plain file keeps its name");
    file.stored_name = emu::dosname::upper(given["stored"]);
  }
  if (given.count("time") && !given.count("date")) at.fail("time= goes with date=");
  if (given.count("date")) {
    // A date alone means midnight: date=1993-05-04 becomes "1993-05-04 00:00:00". stamp_of is
    // called just to learn whether DOS can keep it; the entry holds the text, not the FileStamp.
    const std::string text =
        given["date"] + " " + (given.count("time") ? given["time"] : "00:00:00");
    const auto when = parse_calendar(text);
    if (!when) at.fail("\"" + text + "\" is not a date YYYY-MM-DD and time HH:MM:SS");
    std::string why;
    if (!stamp_of(*when, &why)) at.fail("date " + text + ": " + why);
    file.stamp = text;
  }
}

bool has_wildcards(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

// The files a folder or wildcard source stands for, in name order.
std::vector<fs::path> matching_files(const fs::path& source, const LineReader& at) {
  const bool wildcard = has_wildcards(source.filename().string());
  const fs::path folder = wildcard ? source.parent_path() : source;
  const std::string pattern = wildcard ? source.filename().string() : "*";
  std::error_code error;
  if (!fs::is_directory(folder, error)) at.fail(folder.string() + " is not a folder");
  std::vector<fs::path> files;
  // Stepped with the error code, so that a folder failing half-way is named
  // as this line's fault rather than escaping as a library error.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // FNM_PERIOD keeps * and ? from matching a leading dot, so dot files are passed over unless
    // the pattern itself begins with a dot.
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    std::error_code kind_error;
    if (entry->is_regular_file(kind_error)) files.push_back(entry->path());
  }
  if (error) at.fail(folder.string() + ": cannot read the folder: " + error.message());
  if (files.empty()) at.fail(source.string() + " matches no file");
  // A directory is read in whatever order the file system gives, so sorting is what makes the
  // order of entries repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

void file_lines(const std::vector<std::string>& words, const fs::path& base, const LineReader& at,
                int line, std::vector<ManifestFile>& files) {
  if (words.size() < 3) at.fail("a file line is DISKETTE KIND SOURCE [OPTIONS]");
  ManifestFile file;
  file.line = line;
  file.diskette = number_of(words[0], at, "a diskette number (1 or 2)");
  if (file.diskette == 0 || file.diskette > kInstallerDiskettes) {
    at.fail("diskette " + printable(words[0]) +
            ": the installer reads two diskettes, #1 and #2; put the file on 1 or 2");
  }
  if (words[1] != "plain" && words[1] != "packed") {
    at.fail("the kind is plain or packed, not \"" + printable(words[1]) + "\"");
  }
  file.packed = words[1] == "packed";
  if (words[2].empty()) at.fail("the source is empty");
  const fs::path source = fs::absolute(base / words[2]);
  // Looks at the raw words, because the options are parsed per entry further down, after the
  // choice between one file and many. The size check above makes begin() + 3 valid.
  const auto given = [&](const char* key) {
    return std::any_of(words.begin() + 3, words.end(),
                       [&](const std::string& w) { return w.rfind(key, 0) == 0; });
  };
  if (has_wildcards(fs::path(words[2]).parent_path().string())) {
    at.fail("only the file name may hold * or ?, not the folders above it");
  }
  std::error_code error;
  // A source that does not exist counts as a single file here; entry_stamp reports it as missing
  // if it has to ask for its time.
  const bool many = has_wildcards(source.filename().string()) || fs::is_directory(source, error);
  std::vector<fs::path> sources = {source};
  if (many) {
    for (const char* key : {"as=", "stored="}) {
      if (given(key)) {
        at.fail(std::string(key) + " names one file; " + words[2] +
                " stands for many, each installed under its own name");
      }
    }
    sources = matching_files(source, at);
  }
  for (const fs::path& each : sources) {
    // Each match starts from the same fixed words and has the options applied anew. The default
    // names go in first, so that as= and stored= can override them.
    ManifestFile one = file;
    one.source = each;
    const std::string own_name = default_stored_name(each.filename().string());
    one.disk_name = own_name;
    one.stored_name = own_name;
    apply_options(words, one, at);
    const std::string hint =
        many ? " (rename the file, or give it a line of its own with as=)" : "";
    const std::string what = many ? "the name on the diskette of " + each.filename().string()
                                  : std::string("the name on the diskette");
    // Passing many as given replaces the advice to use as= with the hint to rename, since as= is
    // refused on a line that stands for many.
    check_name(one.disk_name, what.c_str(), "as=", given("as=") || many, at, hint);
    if (one.packed) {
      check_name(one.stored_name, "the stored name", "stored=", given("stored=") || many, at, hint);
    }
    files.push_back(std::move(one));
  }
}

}  // namespace

// A date from the manifest is returned as written, having been checked while parsing. Otherwise
// the source's modification time is put into the same text form; stat follows symbolic links, so
// the target's time counts.
std::string entry_stamp(const ManifestFile& file, const std::string& label) {
  if (file.stamp) return *file.stamp;
  const LineReader at(label, file.line);
  struct stat info {};
  if (stat(file.source.c_str(), &info) != 0) at.fail(file.source.string() + " is missing");
  const Calendar when = local_calendar(info.st_mtime);
  std::string why;
  if (!stamp_of(when, &why)) {
    at.fail(file.source.string() + ": its modification time: " + why + " (give one with date=)");
  }
  return calendar_text(when);
}

bool is_floppy_format(unsigned kb) {
  return kb == 360 || kb == 720 || kb == 1200 || kb == 1440;
}

namespace {

const char* const kByteOrderMark = "\xEF\xBB\xBF";

// One line of the manifest into it; throws ToolError naming the line.
void parse_line(std::string line, int line_number, const fs::path& base, const std::string& label,
                Manifest& manifest) {
  const LineReader at(label, line_number);
  // A byte-order mark before the first line says only that the text is
  // UTF-8.
  if (line_number == 1 && line.rfind(kByteOrderMark, 0) == 0) line.erase(0, 3);
  // Refused before splitting, because names later go through c_str(), where a NUL would cut them
  // short.
  if (line.find('\0') != std::string::npos) {
    at.fail("the line holds a NUL byte, which no name or option can hold");
  }
  bool unclosed = false;
  const auto words = words_of(line, &unclosed);
  if (unclosed) at.fail("a quote is not closed");
  if (words.empty()) return;
  if (words[0] != "format") {
    file_lines(words, base, at, line_number, manifest.files);
    return;
  }
  if (words.size() != 2) at.fail("the format line is: format 360|720|1200|1440");
  if (manifest.format) at.fail("the format is given twice");
  const unsigned kb = number_of(words[1], at, "a diskette size");
  if (!is_floppy_format(kb)) {
    at.fail("the format is 360, 720, 1200 or 1440, not " + printable(words[1]));
  }
  manifest.format = kb;
}

}  // namespace

Manifest parse_manifest(std::istream& in, const fs::path& base, const std::string& label,
                        Faults& faults) {
  Manifest manifest;
  int line_number = 0;
  for (std::string line; !faults.full() && std::getline(in, line);) {
    try {
      // The number goes up before parsing starts, so the catch reports the line that failed, and
      // blank and comment lines count too. getline refills the moved-from string.
      parse_line(std::move(line), ++line_number, base, label, manifest);
    } catch (const ToolError& error) {
      faults.add(line_number, error.what());
    }
  }
  return manifest;
}

Manifest parse_manifest(std::istream& in, const fs::path& base, const std::string& label) {
  Faults faults;
  Manifest manifest = parse_manifest(in, base, label, faults);
  faults.raise();
  return manifest;
}

Manifest read_manifest(const fs::path& path, Faults& faults) {
  std::ifstream in(path);
  if (!in) throw ToolError(path.string() + ": cannot read the manifest");
  // The manifest's folder, not the current one, is the base, so relative sources mean the same
  // files wherever the tool is run from.
  return parse_manifest(in, fs::absolute(path).parent_path(), path.string(), faults);
}

Manifest read_manifest(const fs::path& path) {
  Faults faults;
  Manifest manifest = read_manifest(path, faults);
  faults.raise();
  return manifest;
}

}  // namespace qz5pack
