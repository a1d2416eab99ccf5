// qz5-pack: makes the packed files and the diskettes of the installation,
// expands packed files again, and tells what a file or a diskette holds and
// whether a set installs as it should.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "commands/diskettes.h"
#include "commands/info.h"
#include "commands/list.h"
#include "commands/pack.h"
#include "commands/unpack.h"
#include "commands/verify.h"
#include "errors.h"
#include "standard_streams.h"

#if defined(__SANITIZE_ADDRESS__)
#define QZ5_PACK_CHECKS_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ5_PACK_CHECKS_LEAKS 1
#endif
#endif

namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr const char* kUsageLine =
    "usage: qz5-pack pack|unpack|info|list|diskettes|verify ... (see qz5-pack --help)";

void warn_about(qz5pack::Method method) {
  if (method != qz5pack::Method::lzw) {
    std::cerr << "qz5-pack: warning: the installer expands only lzw streams\n";
  }
}

// A method option: its values named in the help, without the option
// library's own text of the mapping.
void add_method(CLI::App* command, qz5pack::Method& method) {
  command->add_option("--method", method, "the stream: lzw (default), rle or lzw-rle")
      ->transform(CLI::CheckedTransformer(qz5pack::methods_by_name()).description(""))
      ->type_name("METHOD");
}

void add_format(CLI::App* command, std::optional<unsigned>& format, const char* what) {
  command->add_option("--format", format, what)
      ->check(CLI::IsMember({360u, 720u, 1200u, 1440u}).description(""))
      ->type_name("KB");
}

constexpr const char* kSubcommands[] = {"pack", "unpack", "info", "list", "diskettes", "verify"};

bool is_subcommand(const std::string& name) {
  for (const char* known : kSubcommands) {
    if (name == known) return true;
  }
  return false;
}

// The command line's parser. A process runs one subcommand, and setting up
// the options of all six took 0.1 to 0.15 ms of each process: given the
// subcommand's name, only that one is set up, so that all the words after
// it are its own; the program's help and anything else sees all six.
struct Commands {
  CLI::App app{"Makes, expands and describes QZ5 packed files and diskettes.", "qz5-pack"};
  qz5pack::PackOptions pack;
  qz5pack::UnpackOptions unpack;
  std::vector<std::filesystem::path> info_files;
  bool info_json = false;
  qz5pack::ListOptions list;
  qz5pack::DiskettesOptions diskettes;
  qz5pack::VerifyOptions verify;
  CLI::App* pack_command = nullptr;
  CLI::App* unpack_command = nullptr;
  CLI::App* info_command = nullptr;
  CLI::App* list_command = nullptr;
  CLI::App* diskettes_command = nullptr;
  CLI::App* verify_command = nullptr;

  explicit Commands(const std::string& only) {
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", std::string("qz5-pack ") + QZ5_VERSION,
                         "Show the version and exit");
    const bool all = !is_subcommand(only);
    if (all || only == "pack") add_pack();
    if (all || only == "unpack") add_unpack();
    if (all || only == "info") add_info();
    if (all || only == "list") add_list();
    if (all || only == "diskettes") add_diskettes();
    if (all || only == "verify") add_verify();
    for (CLI::App* command : app.get_subcommands({})) {
      for (CLI::Option* option : command->get_options()) {
        if (option->get_positional()) option->type_name("");
      }
    }
    app.footer(
        "Each subcommand has its own --help. The whole round:\n"
        "  qz5-pack diskettes product.manifest out\n"
        "  qz5-pack list out\n"
        "  qz5-pack verify product.manifest out");
  }

  void add_pack() {
    pack_command = app.add_subcommand("pack", "Packs SRC into the packed file DST.");
    pack_command->add_option("SRC", pack.source, "the file to pack (-: standard input)")
        ->required();
    pack_command->add_option("DST", pack.destination, "the packed file (-: standard output)")
        ->required();
    pack_command->add_option("--name", pack.name, "the stored 8.3 name (default: SRC's)")
        ->type_name("NAME");
    pack_command
        ->add_option("--stamp", pack.stamp, "\"YYYY-MM-DD HH:MM:SS\", local time (default: SRC's)")
        ->type_name("WHEN");
    add_method(pack_command, pack.method);
    pack_command->add_flag("--force", pack.force, "replace DST if it is a file");
  }

  void add_unpack() {
    unpack_command =
        app.add_subcommand("unpack", "Expands PACKED into DIR as its stored name and stamp.");
    unpack_command->add_option("PACKED", unpack.packed, "the packed file (-: standard input)")
        ->required();
    unpack_command->add_option("DIR", unpack.directory, "where to write (default: here; -: "
                                                        "standard output)");
    add_method(unpack_command, unpack.method);
    unpack_command->add_flag("--force", unpack.force, "replace the expanded file if it is one");
  }

  void add_info() {
    info_command =
        app.add_subcommand("info", "Tells if each file is packed, its stored name, stamp.");
    info_command->add_option("FILE", info_files, "the files to look at (-: standard input)")
        ->required();
    info_command->add_flag("--json", info_json, "write JSON for scripts instead of lines");
  }

  void add_list() {
    list_command = app.add_subcommand("list", "Shows diskettes as the installer will see them.");
    list_command->add_option("PATH", list.paths, "diskette folders, images, or a set's OUTDIR")
        ->required();
    list_command->add_flag("--json", list.json, "write JSON for scripts instead of a table");
    add_format(list_command, list.format, "count a folder's space as on this size (1440)");
  }

  void add_diskettes() {
    diskettes_command =
        app.add_subcommand("diskettes", "Builds MANIFEST's diskettes: OUTDIR/diskN/, diskN.img.");
    diskettes_command->add_option("MANIFEST", diskettes.manifest, "the manifest (see README)")
        ->required();
    diskettes_command->add_option("OUTDIR", diskettes.out, "where the diskettes go")->required();
    add_format(diskettes_command, diskettes.format, "360, 720, 1200 or 1440 (else the manifest's)");
    diskettes_command
        ->add_option("--image-format", diskettes.image_format,
                     "imd: also write each diskette as ImageDisk, diskN.imd")
        ->check(CLI::IsMember({std::string("imd")}).description(""))
        ->type_name("FORMAT");
  }

  void add_verify() {
    verify_command =
        app.add_subcommand("verify", "Installs the set headless, compares it to MANIFEST.");
    verify_command->add_option("MANIFEST", verify.manifest, "the set's manifest")->required();
    verify_command->add_option("OUTDIR", verify.out, "where `diskettes` put the set")->required();
    verify_command->add_flag("--json", verify.json, "write JSON for scripts instead of a table");
  }
};

// The subcommand given; one that was not set up was not given.
bool chosen(const CLI::App* command) {
  return command != nullptr && *command;
}

int run(Commands& c) {
  if (chosen(c.pack_command)) {
    warn_about(c.pack.method);
    qz5pack::pack(c.pack);
  } else if (chosen(c.unpack_command)) {
    warn_about(c.unpack.method);
    qz5pack::unpack(c.unpack);
  } else if (chosen(c.info_command)) {
    return qz5pack::info(c.info_files, c.info_json, std::cout, std::cerr) ? 0 : kFailure;
  } else if (chosen(c.list_command)) {
    qz5pack::list(c.list, std::cout);
  } else if (chosen(c.diskettes_command)) {
    qz5pack::diskettes(c.diskettes, std::cout, std::cerr);
  } else if (chosen(c.verify_command)) {
    return qz5pack::verify_and_report(c.verify, std::cout) ? 0 : kFailure;
  }
  return 0;
}

// Ends the process at once, standard output flushed. By then every file
// the command wrote is closed and in place, and every folder it made is
// gone: what is left is memory only (the parser, the codec's tables, the
// C++ runtime's locale), which the kernel takes back whole. Tearing it
// down piece by piece took a fifth of a one-file pack's CPU. Builds that
// check for leaks give the status back for the normal end, so that their
// check runs.
int end_now(int status) {
#ifndef QZ5_PACK_CHECKS_LEAKS
  std::fflush(nullptr);
  std::_Exit(status);
#endif
  return status;
}

// Each line of an error on a line of its own, as the tool's.
void say(const std::string& error) {
  size_t start = 0;
  for (;;) {
    const size_t end = error.find('\n', start);
    std::cerr << "qz5-pack: " << error.substr(start, end - start) << '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qz5pack::guard_standard_streams();
  if (argc < 2) {
    std::cerr << "qz5-pack: " << kUsageLine << '\n';
    return kUsage;
  }
  const std::string first = argv[1];
  if (first.empty() || (first[0] != '-' && !is_subcommand(first))) {
    std::cerr << "qz5-pack: unknown subcommand \"" << first << "\" (see qz5-pack --help)\n";
    return kUsage;
  }
  Commands commands(first);
  try {
    commands.app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The help of the subcommand asked about, or the program's.
    std::cout << commands.app.help();
    return qz5pack::finish_standard_output(0);
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << '\n';
    return qz5pack::finish_standard_output(0);
  } catch (const CLI::ParseError& error) {
    // A command line that can't run: one line, status 2, and where to look.
    const auto given = commands.app.get_subcommands();
    if (given.empty() && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
      std::cerr << "qz5-pack: " << kUsageLine << '\n';
    } else {
      const std::string help =
          given.empty() ? "qz5-pack --help" : "qz5-pack " + given.front()->get_name() + " --help";
      std::cerr << "qz5-pack: " << error.what() << " (see " << help << ")\n";
    }
    return kUsage;
  }
  int status = kFailure;
  try {
    status = run(commands);
  } catch (const std::exception& error) {
    say(error.what());
  }
  return end_now(qz5pack::finish_standard_output(status));
}
