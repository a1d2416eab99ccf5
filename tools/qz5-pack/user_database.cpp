// The user database for the static program. libdsk looks through it for
// the user's home folder; the C library's own walk of it loads the shared
// modules of the system's name services at run time, which a static
// program can only do with the very C library it was linked with (the
// linker warns of it). The link routes libdsk's three calls here instead
// (--wrap), and these read the password file itself, as the files service
// does, with no module loaded.
#include <pwd.h>

#include <cstdio>

namespace {

std::FILE* password_file = nullptr;

}  // namespace

extern "C" {

void __wrap_setpwent() {
  if (password_file != nullptr) {
    std::rewind(password_file);
  } else {
    password_file = std::fopen("/etc/passwd", "re");
  }
}

passwd* __wrap_getpwent() {
  if (password_file == nullptr) __wrap_setpwent();
  return password_file != nullptr ? fgetpwent(password_file) : nullptr;
}

void __wrap_endpwent() {
  if (password_file == nullptr) return;
  std::fclose(password_file);
  password_file = nullptr;
}

}  // extern "C"
