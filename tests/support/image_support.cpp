/*
 * Makes diskette images with mtools commands and runs the pack and install tools through the same
 * command runner, while install() drives the installer on an emulated PC. make_image passes each
 * file through a scratch host file. A failed mtools command throws, but a tool's exit status is
 * returned for the test to judge.
 */
#include "image_support.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <stdexcept>

#include "media/fat/disk_image_tools.h"
#include "key_script.h"
#include "scripted_keys.h"
#include "session/install_session.h"

namespace qz5test {

namespace fs = std::filesystem;

namespace {

void mtools_or_throw(const std::vector<std::string>& argv) {
  const emu::mtools::Result result = emu::mtools::run(argv);
  if (result.status != 0) {
    throw std::runtime_error(argv.front() + ": " + emu::mtools::failure_text(result));
  }
}

}  // namespace

// std::tm counts years from 1900 and months from 0, so 90 and 0 become 1990 and 1.
When when_of(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

When file_time(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw std::runtime_error("no file " + path.string());
  return when_of(info.st_mtime);
}

void set_file_time(const fs::path& path, const When& when) {
  // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
  // modification time.
  const timespec times[2] = {{0, UTIME_OMIT}, {local_time(when), 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot date " + path.string());
  }
}

void make_image(const fs::path& image, unsigned kb, const std::vector<ImageFile>& files) {
  const std::string img = fs::absolute(image).string();
  mtools_or_throw({"mformat", "-C", "-f", std::to_string(kb), "-i", img, "::"});
  TempDir scratch;
  std::set<std::string> folders;
  for (const ImageFile& file : files) {
    // For "A/B/F.TXT" this gives "A", then "A/B", so a parent is made before its subfolder; the
    // set keeps shared folders from being made twice.
    for (size_t at = file.path.find('/'); at != std::string::npos;
         at = file.path.find('/', at + 1)) {
      if (folders.insert(file.path.substr(0, at)).second) {
        mtools_or_throw({"mmd", "-i", img, "::/" + file.path.substr(0, at)});
      }
    }
    const fs::path host = scratch / "file";
    fs::remove(host);
    write_file(host, file.bytes);
    // The date goes on after the write, which would reset it, and before mcopy -m, which keeps it.
    set_file_time(host, file.when);
    mtools_or_throw({"mcopy", "-m", "-i", img, host.string(), "::/" + file.path});
    if (file.flags.empty()) continue;
    std::vector<std::string> argv = {"mattrib", "-i", img};
    // Flags are two characters with one separator: "+r +s" is cut at 0 and 3.
    for (size_t at = 0; at < file.flags.size(); at += 3) argv.push_back(file.flags.substr(at, 2));
    argv.push_back("::/" + file.path);
    mtools_or_throw(argv);
  }
}

// dir_ is made before this body runs, so it lies under the old TMPDIR.
PrivateTemp::PrivateTemp() {
  if (const char* old = std::getenv("TMPDIR")) old_ = old;
  setenv("TMPDIR", dir_.path().c_str(), 1);
}

PrivateTemp::~PrivateTemp() {
  if (old_) {
    setenv("TMPDIR", old_->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

size_t PrivateTemp::left_behind() const {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    // rfind from 0 matches only at the start, so names beginning with the tests' own prefix are
    // not counted.
    if (entry.path().filename().string().rfind(TempDir::kPrefix, 0) != 0) ++count;
  }
  return count;
}

namespace {

ToolRun run_tool(const char* program, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  const emu::mtools::Result result = emu::mtools::run(argv);
  return {result.status, result.out, result.err};
}

}  // namespace

ToolRun run_pack(const std::vector<std::string>& args) {
  return run_tool(QZ5_PACK, args);
}

ToolRun run_install(const std::vector<std::string>& args) {
  return run_tool(QZ5_INSTALL, args);
}

InstallResult install(const std::vector<fs::path>& a_media, const fs::path& c_drive,
                      const std::string& keys) {
  emu::MachineConfig config;
  config.drives['A'] = a_media;
  config.drives['C'] = {c_drive};
  config.current_drive = 'C';
  emu::InstallSession session(config);
  session.machine().program.set_echo(false);
  frontend::ScriptedKeys source(frontend::parse_key_script(keys));
  InstallResult result;
  emu::SessionRun run;
  run.args = {"INSTALL"};
  run.observers = {&source};
  // The request is recorded, then the throw ends the run in place of starting the chained program,
  // so no value is returned.
  run.chain = [&](const emu::ChainRequest& request) -> uint16_t {
    result.chains.push_back(request);
    throw emu::ProgramChained{};
  };
  const emu::InstallEnd end = session.run(run);
  result.chained = end.how == emu::InstallEnd::How::chained;
  // After a chain, exit_status stays -1 and output stays empty.
  if (end.how == emu::InstallEnd::How::exited) {
    result.exit_status = end.status;
    result.output = session.machine().program.output();
  }
  return result;
}

}  // namespace qz5test
