/*
 * Turns the command line into Options and refuses unusable values before a machine is set up.
 * parse_options lets CLI11 collect most values as plain strings, then passes them to the helpers
 * above it, which check and convert them. Refusals, the parser's own included, leave as
 * OptionsError with a text for the user; a request for help or the version is answered here and
 * gives no Options. Drives gather in options.drives, which both kinds of drive option fill through
 * add_drive and which stays empty when neither is given.
 */
#include "options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "standard_output.h"

namespace launcher {

namespace {

constexpr const char* kDescription =
    "Runs the QZ5 installer on an emulated PC whose drives are host directories.\n"
    "Without drive options it installs the bundled demo: drive A: holds the demo\n"
    "diskettes #1 and #2 and drive C: is a scratch folder of yours\n"
    "($XDG_STATE_HOME/qz5/drive-c, or ~/.local/state/qz5/drive-c; run from the\n"
    "build tree, the build tree's demo/drive-c).\n"
    "In the terminal, F12 puts the next diskette into the drive.\n";

// The help's option descriptions start at this column and end by column 80.
constexpr size_t kHelpColumn = 30;
// The difference to kHelpColumn, 80 - 30 = 50 characters, is the room wrapped() has for a line.
constexpr size_t kHelpWidth = 80;

// Printed below the options as the help's footer. The exit statuses are plain text here, so a
// change to the program's exit codes has to be made in this list as well.
constexpr const char* kExample =
    "Example:\n"
    "  qz5-install --diskette A=disk1,disk2 --drive C=/tmp/pc-c 'C:\\QZ5'\n"
    "  qz5-install --diskette A=disk1.img,disk2.img --drive C=hd.img\n"
    "  qz5-install --keys '<Enter><Enter>xx' --screen screens.txt\n"
    "  qz5-install --drive C=/tmp/pc-c --program 'C:\\QZ5\\SETUPQZ.COM' /noe\n"
    "\n"
    "Exit status:\n"
    "  The setup program's own (or --program's), once it runs; else:\n"
    "  0  the installer ended by itself (it found too little memory)\n"
    "  1  the host failed: the terminal, a drive's image, a file, standard output\n"
    "  2  a command line, drive, key script or terminal that cannot be used\n"
    "  3  the key script ran out while the installer waited for a key\n"
    "  255  no setup program could be started\n";

// The text broken into lines that fit the help's description column.
std::string wrapped(const std::string& text) {
  std::string out, line;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The 1 counts the blank before the word. A word longer than the limit gets a line to itself,
    // and the test for an empty line keeps a blank line from being put out before it.
    if (!line.empty() && line.size() + 1 + word.size() > kHelpWidth - kHelpColumn) {
      out += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

// "--memory 512": a whole number of KB from 64 to 640.
unsigned memory_kb(const std::string& text) {
  // Six digits at most keep stoul from overflowing, as 999999 fits. Signs, blanks and an empty
  // text are refused too, while leading zeros pass: 0512 is read as decimal 512.
  const bool digits = !text.empty() && text.size() <= 6 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) throw OptionsError("--memory: '" + text + "' is not a number (KB, 64 to 640)");
  const unsigned kb = static_cast<unsigned>(std::stoul(text));
  if (kb < 64 || kb > 640) throw OptionsError("--memory: " + text + " KB is not from 64 to 640");
  return kb;
}

// The match is exact, so EGA in capitals is refused.
emu::Adapter adapter_named(const std::string& name) {
  if (name == "mono") return emu::Adapter::mono;
  if (name == "cga") return emu::Adapter::cga;
  if (name == "ega") return emu::Adapter::ega;
  throw OptionsError("--adapter: '" + name + "' is none of mono, cga, ega");
}

// The folder that FILE would be written in must exist and take files: one
// line naming the folder and why not, before anything runs.
void check_writable_folder(const std::filesystem::path& file, const char* option) {
  // A bare name such as screens.txt has no parent path and goes into the current directory.
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  const std::string where = std::string(option) + " " + file.string() +
                            ": cannot write in the folder " + folder.string() + ": ";
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(folder, error);
  if (error) throw OptionsError(where + error.message());
  if (!std::filesystem::is_directory(status)) throw OptionsError(where + "not a folder");
  // Making a new entry in a folder takes both write and search permission. The file itself is not
  // looked at, so opening it can still fail later.
  if (access(folder.c_str(), W_OK | X_OK) != 0) throw OptionsError(where + std::strerror(errno));
}

// "X=REST": the capital drive letter and the rest, or an error.
std::pair<char, std::string> split_drive(const std::string& assignment, const char* option) {
  // At least three characters means that the rest is not empty, which add_diskette_drive relies on
  // when it looks at the last character. c=/tmp/x gives 'C' and /tmp/x; C= is refused.
  if (assignment.size() < 3 || assignment[1] != '=' ||
      !std::isalpha(static_cast<unsigned char>(assignment[0]))) {
    throw OptionsError(std::string(option) + " wants LETTER=DIR, got '" + assignment + "'");
  }
  return {static_cast<char>(std::toupper(static_cast<unsigned char>(assignment[0]))),
          assignment.substr(2)};
}

// A path that the host cannot look at, for a reason other than its absence
// (a name too long, a folder that may not be searched): said as it is.
void refuse_unreachable(const std::string& medium) {
  std::error_code error;
  (void)std::filesystem::status(medium, error);
  // A path that is merely absent passes, so that the caller can refuse it in its own words.
  if (error && error != std::errc::no_such_file_or_directory) {
    throw OptionsError("cannot be reached (" + error.message() + "): " + medium);
  }
}

// A hard disk: a host directory, or a disk image file.
std::filesystem::path existing_hard_disk(const std::string& medium) {
  refuse_unreachable(medium);
  std::error_code error;
  if (!std::filesystem::is_directory(medium, error) &&
      !std::filesystem::is_regular_file(medium, error)) {
    throw OptionsError("neither a directory nor a hard-disk image: " + medium);
  }
  // Made absolute so that the path still holds if the working directory changes.
  return std::filesystem::absolute(medium);
}

// A diskette: a host directory, a floppy image file, or a diskette drive.
std::filesystem::path existing_medium(const std::string& medium) {
  refuse_unreachable(medium);
  std::error_code error;
  // Unlike a hard disk, a diskette may also be a block device, the host's own drive.
  if (!std::filesystem::is_directory(medium, error) &&
      !std::filesystem::is_regular_file(medium, error) &&
      !std::filesystem::is_block_file(medium, error)) {
    throw OptionsError("neither a directory nor a diskette image: " + medium);
  }
  return std::filesystem::absolute(medium);
}

void add_drive(Options& options, char letter, std::vector<std::filesystem::path> media) {
  // emplace leaves an existing entry alone and reports it, so a repeated letter is an error and
  // doesn't replace the first. Letters arrive in capitals, so C= and c= clash.
  if (!options.drives.emplace(letter, std::move(media)).second) {
    throw OptionsError(std::string("drive ") + letter + ": is given twice");
  }
}

void add_hard_disk(Options& options, const std::string& assignment) {
  const auto [letter, dir] = split_drive(assignment, "--drive");
  // split_drive gives a capital letter, so below 'C' means A or B.
  if (letter < 'C') throw OptionsError("--drive is for C: to Z:; diskettes go with --diskette");
  add_drive(options, letter, {existing_hard_disk(dir)});
}

void add_diskette_drive(Options& options, const std::string& assignment) {
  const auto [letter, list] = split_drive(assignment, "--diskette");
  if (letter != 'A' && letter != 'B') throw OptionsError("--diskette is for A: or B:");
  std::vector<std::filesystem::path> media;
  std::stringstream dirs(list);
  // The order of the list is kept as the order of the diskettes. An empty name between commas, as
  // in A=disk1,,disk2, is caught in the loop.
  for (std::string dir; std::getline(dirs, dir, ',');) {
    if (dir.empty()) throw OptionsError("--diskette " + assignment + " names an empty directory");
    media.push_back(existing_medium(dir));
  }
  // getline gives no empty last piece: A=disk1, yields just disk1, so a comma at the end needs its
  // own test.
  if (list.back() == ',')
    throw OptionsError("--diskette " + assignment + " names an empty directory");
  add_drive(options, letter, std::move(media));
}

std::string read_script_file(const std::string& path) {
  std::error_code error;
  // Linux lets a folder be opened for reading and fails only at the read, so without this test a
  // folder would pass as an empty script.
  if (std::filesystem::is_directory(path, error)) {
    throw OptionsError("--keys-file " + path + ": is a folder, not a key script");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OptionsError("cannot read the key script file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Works in two stages: the parser fills the local strings, then these are checked and moved into
// options. Nothing is returned for help or version, which the caller takes as a successful end.
std::optional<Options> parse_options(int argc, const char* const* argv) {
  CLI::App app(kDescription, "qz5-install");
  app.footer(kExample);
  app.get_formatter()->column_width(kHelpColumn);
  app.set_help_flag("-h,--help", "Show this help and exit");
  app.set_version_flag("--version", std::string("qz5-install ") + QZ5_VERSION,
                       "Show the version and exit");
  std::vector<std::string> hard_disks, diskettes;
  std::string adapter = "ega", memory = "640";
  std::optional<std::string> keys, keys_file, screen, destination;
  Options options;
  // A vector option would go on taking the values after it. Limited to one value per use, --drive
  // C=/tmp/pc-c 'C:\QZ5' leaves C:\QZ5 to be the destination, and more drives need the option
  // repeated.
  app.add_option("--drive", hard_disks,
                 wrapped("Hard-disk drive X: (C to Z) on a host directory or a FAT hard-disk "
                         "image, written back when the run ends"))
      ->type_name("X=DIR|IMAGE")
      ->allow_extra_args(false);
  app.add_option("--diskette", diskettes,
                 wrapped("Diskette drive A: or B: loaded with the media DIR1, DIR2, ... in order; "
                         "each a directory or a diskette image (read-only)"))
      ->type_name("A=DIR1,DIR2,...")
      ->allow_extra_args(false);
  app.add_option("--adapter", adapter, wrapped("Display adapter: mono, cga or ega (default ega)"))
      ->type_name("NAME");
  app.add_option("--memory", memory, wrapped("Conventional memory in KB, 64 to 640 (default 640)"))
      ->type_name("KB");
  // Kept so that --keys-file can exclude it: giving both is a parse error.
  auto* keys_option =
      app.add_option("--keys", keys, wrapped("Run headless with the keys of SCRIPT"))
          ->type_name("SCRIPT");
  app.add_option("--keys-file", keys_file, wrapped("Run headless with the key script in FILE"))
      ->type_name("FILE")
      ->excludes(keys_option);
  app.add_option("--screen", screen,
                 wrapped("Headless: write the screen as text to FILE at every wait for a key"))
      ->type_name("FILE");
  app.add_option("--trace", options.trace_file,
                 wrapped("Write a line to FILE for each DOS and BIOS call: arguments and result"))
      ->type_name("FILE");
  // Takes one value or more, so the program's arguments land behind its name in the same vector.
  app.add_option("--program", options.program,
                 wrapped("Run the DOS program FILE (a DOS path on a drive, or a host path) with "
                         "ARGS in place of the installer; the rest of the line is its"))
      ->type_name("FILE [ARGS...]")
      ->expected(1, CLI::detail::expected_max_vector_size);
  app.add_option("DESTINATION", destination, wrapped("The installer's argument: where to install"))
      ->type_name("");
  try {
    // Help and version arrive as exceptions that derive from ParseError, so their handlers must
    // stand before that one; otherwise asking for help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    write_standard_output(app.help());
    return std::nullopt;
  } catch (const CLI::CallForVersion& version) {
    write_standard_output(std::string(version.what()) + '\n');
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    throw OptionsError(error.what());
  }
  // Hard disks are added first, whatever the order on the command line. The two options accept
  // different letters, so a clash can come only from a letter repeated within one of them.
  for (const std::string& assignment : hard_disks) add_hard_disk(options, assignment);
  for (const std::string& assignment : diskettes) add_diskette_drive(options, assignment);
  options.adapter = adapter_named(adapter);
  options.memory_kb = memory_kb(memory);
  // The parser has ruled out both being given, so the file wins over nothing. With neither,
  // key_script stays empty, which the next check takes to mean that the run is not headless.
  options.key_script = keys_file ? std::optional(read_script_file(*keys_file)) : keys;
  if (screen && !options.key_script) throw OptionsError("--screen goes with --keys or --keys-file");
  // Checked now, so that a bad folder is reported before the installer has run.
  if (screen) check_writable_folder(*screen, "--screen");
  if (options.trace_file) check_writable_folder(*options.trace_file, "--trace");
  options.screen_file = screen;
  options.destination = destination;
  return options;
}

}  // namespace launcher
