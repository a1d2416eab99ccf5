// The processor emulation library, loaded when a program first needs the
// processor rather than when the process starts. Loading it costs about
// 12 ms (tens of thousands of relocations), more than a whole headless
// installation of a few files, and most runs never start the processor:
// the built-in installer works through the BIOS and DOS services alone.
//
// The library's functions that the processor uses are defined here under
// their own names and forward to the library's, looked up on first use.
// When the library cannot be loaded, uc_open fails with UC_ERR_HANDLE and
// uc_strerror says why; nothing else is called before uc_open succeeds.
#include <dlfcn.h>
#include <unicorn/unicorn.h>

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

#include "hardware/processor_library.h"

namespace emu {

namespace {

constexpr const char* kLibrary = "libunicorn.so.2";

struct Library {
  void* handle = nullptr;
  std::string problem;  // why it could not be loaded
};

Library& library() {
  static Library loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    loaded.handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (loaded.handle == nullptr) {
      const char* why = dlerror();
      loaded.problem = std::string("the processor emulation library cannot be loaded: ") +
                       (why != nullptr ? why : kLibrary);
    }
  });
  return loaded;
}

// The library's function of that name, or null when the library or the
// function is missing.
template <typename Function>
Function* function(const char* name) {
  Library& loaded = library();
  if (loaded.handle == nullptr) return nullptr;
  return reinterpret_cast<Function*>(dlsym(loaded.handle, name));
}

#define QZ5_FORWARD(name) \
  static auto* const real = function<decltype(::name)>(#name); \
  if (real == nullptr) return UC_ERR_HANDLE

}  // namespace

bool processor_library_loaded() {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);  // the reference that RTLD_NOLOAD took
  return true;
}

}  // namespace emu

using emu::function;

extern "C" {

uc_err uc_open(uc_arch arch, uc_mode mode, uc_engine** uc) {
  QZ5_FORWARD(uc_open);
  return real(arch, mode, uc);
}

uc_err uc_close(uc_engine* uc) {
  QZ5_FORWARD(uc_close);
  return real(uc);
}

const char* uc_strerror(uc_err code) {
  static auto* const real = function<decltype(::uc_strerror)>("uc_strerror");
  if (real == nullptr) return emu::library().problem.c_str();
  return real(code);
}

uc_err uc_mem_map(uc_engine* uc, uint64_t address, size_t size, uint32_t perms) {
  QZ5_FORWARD(uc_mem_map);
  return real(uc, address, size, perms);
}

uc_err uc_mem_map_ptr(uc_engine* uc, uint64_t address, size_t size, uint32_t perms, void* ptr) {
  QZ5_FORWARD(uc_mem_map_ptr);
  return real(uc, address, size, perms, ptr);
}

uc_err uc_mem_protect(uc_engine* uc, uint64_t address, size_t size, uint32_t perms) {
  QZ5_FORWARD(uc_mem_protect);
  return real(uc, address, size, perms);
}

uc_err uc_mem_read(uc_engine* uc, uint64_t address, void* bytes, size_t size) {
  QZ5_FORWARD(uc_mem_read);
  return real(uc, address, bytes, size);
}

uc_err uc_mem_write(uc_engine* uc, uint64_t address, const void* bytes, size_t size) {
  QZ5_FORWARD(uc_mem_write);
  return real(uc, address, bytes, size);
}

uc_err uc_reg_read(uc_engine* uc, int regid, void* value) {
  QZ5_FORWARD(uc_reg_read);
  return real(uc, regid, value);
}

uc_err uc_reg_write(uc_engine* uc, int regid, const void* value) {
  QZ5_FORWARD(uc_reg_write);
  return real(uc, regid, value);
}

uc_err uc_emu_start(uc_engine* uc, uint64_t begin, uint64_t until, uint64_t timeout,
                    size_t count) {
  QZ5_FORWARD(uc_emu_start);
  return real(uc, begin, until, timeout, count);
}

uc_err uc_emu_stop(uc_engine* uc) {
  QZ5_FORWARD(uc_emu_stop);
  return real(uc);
}

uc_err uc_hook_del(uc_engine* uc, uc_hook hh) {
  QZ5_FORWARD(uc_hook_del);
  return real(uc, hh);
}

// The one argument after the range is the instruction of an instruction
// hook; the other kinds take none.
uc_err uc_hook_add(uc_engine* uc, uc_hook* hh, int type, void* callback, void* user_data,
                   uint64_t begin, uint64_t end, ...) {
  QZ5_FORWARD(uc_hook_add);
  if (type != UC_HOOK_INSN) return real(uc, hh, type, callback, user_data, begin, end);
  va_list rest;
  va_start(rest, end);
  const int instruction = va_arg(rest, int);
  va_end(rest);
  return real(uc, hh, type, callback, user_data, begin, end, instruction);
}

// A control's word says how many arguments follow it (bits 26 to 29);
// each is a pointer or an integer of at most 64 bits. The word carries
// those bits above the enum's own values, so it is never read as the enum
// (a sanitizer takes such a load for an invalid value): its bytes are
// copied out and passed on as the int every ABI here passes it as (and
// va_start after it finds the rest alike).
uc_err uc_ctl(uc_engine* uc, uc_control_type control, ...) {
  static_assert(sizeof(uc_control_type) == sizeof(int));
  using Forward = uc_err (*)(uc_engine*, int, ...);
  static const auto real = reinterpret_cast<Forward>(function<decltype(::uc_ctl)>("uc_ctl"));
  if (real == nullptr) return UC_ERR_HANDLE;
  int word = 0;
  std::memcpy(&word, &control, sizeof word);
  const unsigned count = (static_cast<unsigned>(word) >> 26) & 0xF;
  if (count > 4) return UC_ERR_ARG;
  uint64_t args[4] = {};
  va_list rest;
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
  va_start(rest, control);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  for (unsigned i = 0; i < count; ++i) args[i] = va_arg(rest, uint64_t);
  va_end(rest);
  return real(uc, word, args[0], args[1], args[2], args[3]);
}

}  // extern "C"
