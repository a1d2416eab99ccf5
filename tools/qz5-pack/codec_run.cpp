#include "codec_run.h"

#include "codec/lzw.h"
#include "codec/packed.h"
#include "codec/rle.h"
#include "errors.h"
#include "fast_codec/fast_codec.h"

namespace qz5pack {

namespace {

using EntryPoint = void (*)(FileChannel*, FileChannel*);

// Each method: its name and the codec's two entry points for it.
struct MethodEntry {
  Method method;
  std::string name;
  EntryPoint pack;
  EntryPoint expand;
};

const MethodEntry kMethods[] = {
    {Method::lzw, "lzw", lzw_pack, lzw_expand},
    {Method::rle, "rle", rle_pack, rle_expand},
    {Method::lzw_rle, "lzw-rle", lzw_rle_pack, lzw_rle_expand},
};

const MethodEntry& entry_of(Method method) {
  for (const MethodEntry& entry : kMethods) {
    if (entry.method == method) return entry;
  }
  return kMethods[0];
}

// The codec's fast loops, put in place when the first stream runs and kept
// for the program's life.
void use_fast_codec() {
  static const fastcodec::FastCodec fast_codec;
}

}  // namespace

const std::map<std::string, Method>& methods_by_name() {
  static const std::map<std::string, Method> names = [] {
    std::map<std::string, Method> all;
    for (const MethodEntry& entry : kMethods) all.emplace(entry.name, entry.method);
    return all;
  }();
  return names;
}

const std::string& method_name(Method method) {
  return entry_of(method).name;
}

void pack_stream(Method method, FileChannel* input, FileChannel* output) {
  use_fast_codec();
  entry_of(method).pack(input, output);
}

void expand_stream(Method method, FileChannel* input, FileChannel* output) {
  use_fast_codec();
  entry_of(method).expand(input, output);
}

std::string codec_error_text() {
  if (!packed_last_error.raised || packed_last_error.message == nullptr) return "";
  std::string text = packed_last_error.message;
  // The message ends in a backslash and an n; the line is ours to end.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0)
    text.resize(text.size() - 2);
  const std::string value = std::to_string(packed_last_error.value);
  const size_t at = text.find("%d");
  if (at != std::string::npos) return text.replace(at, 2, value);
  return text + " (value " + value + ")";
}

void fail_on_codec_error(const std::filesystem::path& file) {
  const std::string text = codec_error_text();
  if (!text.empty()) throw ToolError(file.string() + ": damaged stream: " + text);
}

}  // namespace qz5pack
