#include "codec_run.h"

#include "codec/lzw.h"
#include "codec/packed.h"
#include "codec/rle.h"
#include "fast_codec/fast_codec.h"

namespace qz5pack {

namespace {

using EntryPoint = void (*)(FileChannel*, FileChannel*);

// The codec's fast loops, put in place when the first stream runs and kept
// for the program's life.
void use_fast_codec() {
  static const fastcodec::FastCodec fast_codec;
}

}  // namespace

std::optional<Method> method_named(const std::string& name) {
  if (name == "lzw") return Method::lzw;
  if (name == "rle") return Method::rle;
  if (name == "lzw-rle") return Method::lzw_rle;
  return std::nullopt;
}

void pack_stream(Method method, FileChannel* input, FileChannel* output) {
  use_fast_codec();
  const EntryPoint entry = method == Method::lzw   ? lzw_pack
                           : method == Method::rle ? rle_pack
                                                   : lzw_rle_pack;
  entry(input, output);
}

void expand_stream(Method method, FileChannel* input, FileChannel* output) {
  use_fast_codec();
  const EntryPoint entry = method == Method::lzw   ? lzw_expand
                           : method == Method::rle ? rle_expand
                                                   : lzw_rle_expand;
  entry(input, output);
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

}  // namespace qz5pack
