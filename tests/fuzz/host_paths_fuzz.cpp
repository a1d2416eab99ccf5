// A host folder's paths while another program changes the tree under it:
// each input is a list of steps, some the medium's (look up, list, open,
// create, write, make a directory, set attributes, a new DOS call), some
// another program's (make or remove a folder or file, swap a folder for a
// link to one outside, a link that stays inside, a hard link to an outside
// file, a rename). Whatever the order, nothing outside the folder is
// written or made, a listing holds valid sorted names, and every opened
// file lies beneath the folder's root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_names.h"
#include "media/host/host_changes.h"
#include "media/host/host_entries.h"
#include "media/host/host_folder.h"

namespace {

namespace fs = std::filesystem;

void check(bool condition) {
  if (!condition) std::abort();
}

const char* const names[] = {"QZ5", "DATA", "A.TXT", "B.EXE", "a.txt", "Qz5"};
const emu::MediumPath dirs[] = {{}, {"QZ5"}, {"QZ5", "DATA"}, {"DATA"}};
const std::string victim_text = "the user's own";

struct Tree {
  Tree() {
    // In memory where the host has it: making and removing entries on a
    // disk file system costs more than the steps themselves.
    char in_memory[] = "/dev/shm/qz5-host-fuzz-XXXXXX";
    char on_disk[] = "/tmp/qz5-host-fuzz-XXXXXX";
    const char* made = mkdtemp(in_memory);
    if (made == nullptr) made = mkdtemp(on_disk);
    check(made != nullptr);
    base = made;
    root = base / "c";
    outside = base / "outside";
    make_outside();
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }
  // A fresh drive folder with a directory in it, as every input starts.
  void reset() const {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root / "QZ5");
  }
  // Outside, one file, made once: any write to it or entry made beside it
  // changes their stamps.
  void make_outside() {
    fs::create_directories(outside);
    const int fd = ::open((outside / "VICTIM").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0);
    check(::write(fd, victim_text.data(), victim_text.size()) ==
          static_cast<ssize_t>(victim_text.size()));
    ::close(fd);
    check(stat(outside.c_str(), &folder_was) == 0 &&
          stat((outside / "VICTIM").c_str(), &file_was) == 0);
  }
  void check_outside() const {
    struct stat folder {
    }, file{};
    check(stat(outside.c_str(), &folder) == 0 && stat((outside / "VICTIM").c_str(), &file) == 0);
    check(same(folder.st_mtim, folder_was.st_mtim) && same(folder.st_ctim, folder_was.st_ctim));
    check(same(file.st_mtim, file_was.st_mtim) && file.st_size == file_was.st_size);
  }
  static bool same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }

  struct stat folder_was {
  }, file_was{};
  fs::path base, root, outside;
};

// Another program's change of the tree, at a host path made of the step's
// bytes: a folder of the drive, possibly one level down. Its own steps
// never go through a link, so whatever lands outside is the medium's doing.
void host_change(const Tree& tree, uint8_t what, uint8_t where) {
  std::error_code ignored;
  fs::path at = tree.root;
  if (where & 0x40) {
    const fs::path below = at / names[(where >> 3) % 6];
    if (fs::is_directory(fs::symlink_status(below, ignored))) at = below;
  }
  const fs::path path = at / names[where % 6];
  switch (what % 8) {
    case 0:
      fs::create_directory(path, ignored);
      break;
    case 1: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0644);
      if (fd >= 0) ::close(fd);
      break;
    }
    case 2:
      fs::remove(path, ignored);
      break;
    case 3: {  // a folder swapped for a link to the outside one
      const fs::path aside = tree.base / "aside";
      fs::remove_all(aside, ignored);
      fs::rename(path, aside, ignored);
      fs::create_directory_symlink(tree.outside, path, ignored);
      break;
    }
    case 4:  // a link that stays inside
      fs::create_directory_symlink(tree.root / "QZ5", path, ignored);
      break;
    case 5:
      ::link((tree.outside / "VICTIM").c_str(), path.c_str());
      break;
    case 6:
      fs::rename(path, at / names[(where + 1) % 6], ignored);
      break;
    default:
      fs::create_symlink(tree.outside / "VICTIM", path, ignored);
      break;
  }
}

void medium_step(emu::HostFolder& folder, uint8_t what, uint8_t where,
                 std::vector<std::unique_ptr<emu::MediumFile>>& open) {
  const emu::MediumPath& dir = dirs[(where >> 3) % 4];
  const std::string name = emu::dosname::upper(names[where % 6]);
  std::unique_ptr<emu::MediumFile> file;
  static const uint8_t bytes[16] = {'x'};
  uint32_t done = 0;
  switch (what % 8) {
    case 0:
      folder.next_call();
      break;
    case 1: {
      const auto* shown = folder.list(dir);
      if (shown != nullptr) {
        check(std::is_sorted(shown->begin(), shown->end()));
        check(std::adjacent_find(shown->begin(), shown->end()) == shown->end());
        for (const std::string& each : *shown) check(emu::dosname::is_valid(each));
      }
      break;
    }
    case 2:
      folder.look_up(dir, name);
      break;
    case 3:
    case 4: {
      const emu::OpenMode mode = what % 8 == 3 ? emu::OpenMode::create : emu::OpenMode::read_write;
      if (folder.open(dir, name, mode, &file) == 0) {
        check(emu::host::is_inside(folder.origin(), file->where()));
        file->write(0, bytes, sizeof bytes, &done);
        open.push_back(std::move(file));
      }
      break;
    }
    case 5:
      folder.make_dir(dir, name);
      break;
    case 6:
      folder.set_attributes(dir, name, 0x01);
      folder.set_attributes(dir, name, 0x20);
      break;
    default:
      for (const auto& each : open) {
        each->write(static_cast<uint32_t>(where), bytes, sizeof bytes, &done);
        each->resize(static_cast<uint32_t>(where % 16));
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Tree tree;
  // One instance of change events for the whole run: closing one waits on
  // the kernel, which would be paid for every input.
  static const std::shared_ptr<emu::HostChanges> changes = emu::HostChanges::shared();
  tree.reset();
  {
    emu::HostFolder folder(tree.root);
    std::vector<std::unique_ptr<emu::MediumFile>> open;
    for (std::size_t at = 0; at + 1 < size && at < 2 * 48; at += 2) {
      const uint8_t what = data[at], where = data[at + 1];
      if (what & 0x80) {
        host_change(tree, what, where);
      } else {
        medium_step(folder, what, where, open);
      }
    }
  }
  tree.check_outside();
  return 0;
}
