#include "manifest.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "dos/dos_names.h"
#include "stamp.h"
#include "stored_name.h"
#include "workspace.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

// The words of a line: blanks separate them, double quotes keep blanks in
// one, '#' outside quotes starts a comment.
std::vector<std::string> words_of(const std::string& line, bool* unclosed) {
  std::vector<std::string> words;
  std::string word;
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

unsigned number_of(const std::string& word, const LineReader& at, const char* what) {
  if (word.empty() || word.size() > 4 ||
      word.find_first_not_of("0123456789") != std::string::npos) {
    at.fail("\"" + word + "\" is not " + what);
  }
  return static_cast<unsigned>(std::stoul(word));
}

void check_name(const std::string& name, const char* which, const char* option, bool given,
                const LineReader& at) {
  const std::string refusal = name_refusal(name);
  if (refusal.empty()) return;
  const std::string hint = given ? "" : std::string(" (give one with ") + option + ")";
  at.fail(std::string(which) + " \"" + name + "\" is refused: " + refusal + hint);
}

// The options after the source: as=, stored=, date=, time=, read-only.
void apply_options(const std::vector<std::string>& words, ManifestFile& file,
                   const LineReader& at) {
  std::map<std::string, std::string> given;
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "read-only") {
      file.read_only = true;
      continue;
    }
    const size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    if (equals == std::string::npos ||
        (key != "as" && key != "stored" && key != "date" && key != "time")) {
      at.fail("unknown option \"" + word + "\" (as=, stored=, date=, time= or read-only)");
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
    const std::string text =
        given["date"] + " " + (given.count("time") ? given["time"] : "00:00:00");
    const auto when = parse_calendar(text);
    if (!when) at.fail("\"" + text + "\" is not a date YYYY-MM-DD and time HH:MM:SS");
    std::string why;
    if (!stamp_of(*when, &why)) at.fail("date " + text + ": " + why);
    file.stamp = text;
  }
}

ManifestFile file_line(const std::vector<std::string>& words, const fs::path& base,
                       const LineReader& at, int line) {
  if (words.size() < 3) at.fail("a file line is DISKETTE KIND SOURCE [OPTIONS]");
  ManifestFile file;
  file.line = line;
  file.diskette = number_of(words[0], at, "a diskette number (1, 2, ...)");
  if (file.diskette == 0 || file.diskette > 99) at.fail("diskettes are numbered 1 to 99");
  if (words[1] != "plain" && words[1] != "packed") {
    at.fail("the kind is plain or packed, not \"" + words[1] + "\"");
  }
  file.packed = words[1] == "packed";
  if (words[2].empty()) at.fail("the source is empty");
  file.source = fs::absolute(base / words[2]);
  const std::string own_name = default_stored_name(fs::path(words[2]).filename().string());
  file.disk_name = own_name;
  file.stored_name = own_name;
  apply_options(words, file, at);
  const auto given = [&](const char* key) {
    return std::any_of(words.begin() + 3, words.end(),
                       [&](const std::string& w) { return w.rfind(key, 0) == 0; });
  };
  check_name(file.disk_name, "the name on the diskette", "as=", given("as="), at);
  if (file.packed) check_name(file.stored_name, "the stored name", "stored=", given("stored="), at);
  return file;
}

}  // namespace

bool is_floppy_format(unsigned kb) {
  return kb == 360 || kb == 720 || kb == 1200 || kb == 1440;
}

Manifest parse_manifest(std::istream& in, const fs::path& base, const std::string& label) {
  Manifest manifest;
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    const LineReader at(label, ++line_number);
    bool unclosed = false;
    const auto words = words_of(line, &unclosed);
    if (unclosed) at.fail("a quote is not closed");
    if (words.empty()) continue;
    if (words[0] == "format") {
      if (words.size() != 2) at.fail("the format line is: format 360|720|1200|1440");
      if (manifest.format) at.fail("the format is given twice");
      const unsigned kb = number_of(words[1], at, "a diskette size");
      if (!is_floppy_format(kb)) at.fail("the format is 360, 720, 1200 or 1440, not " + words[1]);
      manifest.format = kb;
      continue;
    }
    manifest.files.push_back(file_line(words, base, at, line_number));
  }
  return manifest;
}

Manifest read_manifest(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw ToolError(path.string() + ": cannot read the manifest");
  return parse_manifest(in, fs::absolute(path).parent_path(), path.string());
}

}  // namespace qz5pack
