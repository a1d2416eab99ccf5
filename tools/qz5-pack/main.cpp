// qz5-pack: makes the packed files of the installation diskettes, expands
// them again, and tells what a file holds.
#include <CLI/CLI.hpp>
#include <iostream>

#include "commands.h"
#include "diskettes.h"
#include "workspace.h"

namespace {

const std::map<std::string, qz5pack::Method> METHODS = {{"lzw", qz5pack::Method::lzw},
                                                        {"rle", qz5pack::Method::rle},
                                                        {"lzw-rle", qz5pack::Method::lzw_rle}};

void warn_about(qz5pack::Method method) {
  if (method != qz5pack::Method::lzw) {
    std::cerr << "qz5-pack: warning: the installer expands only lzw streams\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Makes, expands and describes QZ5 packed files."};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("qz5-pack ") + QZ5_VERSION,
                       "Show the version and exit");

  qz5pack::PackOptions pack;
  auto* pack_command = app.add_subcommand("pack", "Packs SRC into the packed file DST.");
  pack_command->add_option("SRC", pack.source, "the file to pack")->required();
  pack_command->add_option("DST", pack.destination, "the packed file to write")->required();
  pack_command->add_option("--name", pack.name,
                           "the stored name, an 8.3 DOS name (default: SRC's name in capitals)");
  pack_command->add_option("--stamp", pack.stamp,
                           "the stored date and time, \"YYYY-MM-DD HH:MM:SS\" local time "
                           "(default: SRC's modification time)");
  pack_command->add_option("--method", pack.method, "the stream: lzw (default), rle or lzw-rle")
      ->transform(CLI::CheckedTransformer(METHODS));
  pack_command->add_flag("--force", pack.force, "replace DST if it exists");

  qz5pack::UnpackOptions unpack;
  auto* unpack_command =
      app.add_subcommand("unpack", "Expands PACKED into DIR under its stored name and stamp.");
  unpack_command->add_option("PACKED", unpack.packed, "the packed file")->required();
  unpack_command->add_option("DIR", unpack.directory, "where to write (default: here)");
  unpack_command->add_option("--method", unpack.method, "the stream: lzw (default), rle or lzw-rle")
      ->transform(CLI::CheckedTransformer(METHODS));
  unpack_command->add_flag("--force", unpack.force, "replace the expanded file if it exists");

  std::vector<std::filesystem::path> files;
  auto* info_command =
      app.add_subcommand("info", "Tells whether each file is packed, its stored name and stamp.");
  info_command->add_option("FILE", files, "the files to look at")->required();

  qz5pack::DiskettesOptions diskettes;
  auto* diskettes_command = app.add_subcommand(
      "diskettes", "Builds the diskettes of MANIFEST in OUTDIR: diskN/ and diskN.img for each.");
  diskettes_command->add_option("MANIFEST", diskettes.manifest, "the manifest (see README)")
      ->required();
  diskettes_command->add_option("OUTDIR", diskettes.out, "where the diskettes go")->required();
  diskettes_command
      ->add_option("--format", diskettes.format,
                   "the diskette size in KB: 360, 720, 1200 or 1440 (default: the manifest's, "
                   "else 1440)")
      ->check(CLI::IsMember({360u, 720u, 1200u, 1440u}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    // A command line that can't run: one line, status 2.
    std::cerr << "qz5-pack: " << error.what() << " (see qz5-pack --help)\n";
    return 2;
  }
  try {
    if (*pack_command) {
      warn_about(pack.method);
      qz5pack::pack(pack);
    } else if (*unpack_command) {
      warn_about(unpack.method);
      qz5pack::unpack(unpack);
    } else if (*info_command) {
      return qz5pack::info(files, std::cout, std::cerr) ? 0 : 1;
    } else if (*diskettes_command) {
      for (const auto& made : qz5pack::make_diskettes(diskettes)) {
        std::cout << made.image.string() << ": " << made.files << " files\n";
      }
    }
  } catch (const qz5pack::ToolError& error) {
    std::cerr << "qz5-pack: " << error.what() << '\n';
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "qz5-pack: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
