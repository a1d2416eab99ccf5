#include "codec_run.h"

#include <memory>
#include <vector>

#include "codec/lzw.h"
#include "codec/packed.h"
#include "codec/rle.h"

namespace qz5pack {

namespace {

using EntryPoint = void (*)(FileChannel*, FileChannel*);

// Every helper the codec may use on a host (the index, the length table, the
// rows and the string cache), lent for one run of an entry point: the same
// codes and bytes, fewer table walks.
class LentHelpers {
 public:
  LentHelpers() {
    lzw_lend_index(index_.data());
    lzw_lend_lengths(lengths_.data());
    lzw_lend_rows(rows_.data());
    lzw_lend_strings(strings_.data(), LZW_STRING_BYTES, spans_.data());
  }
  ~LentHelpers() {
    lzw_lend_index(nullptr);
    lzw_lend_lengths(nullptr);
    lzw_lend_rows(nullptr);
    lzw_lend_strings(nullptr, 0, nullptr);
  }
  LentHelpers(const LentHelpers&) = delete;
  LentHelpers& operator=(const LentHelpers&) = delete;

 private:
  std::vector<uint32_t> index_ = std::vector<uint32_t>(LZW_INDEX_WORDS);
  std::vector<uint16_t> lengths_ = std::vector<uint16_t>(LZW_TABLE_SIZE);
  std::vector<uint16_t> rows_ = std::vector<uint16_t>(LZW_ROW_WORDS);
  std::vector<uint8_t> strings_ = std::vector<uint8_t>(LZW_STRING_BYTES);
  std::vector<uint32_t> spans_ = std::vector<uint32_t>(LZW_TABLE_SIZE);
};

// What packing uses of them, lent for one run: the index and the rows. The
// rows are left as they come, as the codec fills every word of them it reads
// once the table is full, so the pages of rows no code needs stay untouched.
class PackHelpers {
 public:
  PackHelpers() {
    lzw_lend_index(index_.data());
    lzw_lend_rows(rows_.get());
  }
  ~PackHelpers() {
    lzw_lend_index(nullptr);
    lzw_lend_rows(nullptr);
  }
  PackHelpers(const PackHelpers&) = delete;
  PackHelpers& operator=(const PackHelpers&) = delete;

 private:
  std::vector<uint32_t> index_ = std::vector<uint32_t>(LZW_INDEX_WORDS);
  std::unique_ptr<uint16_t[]> rows_ = std::make_unique_for_overwrite<uint16_t[]>(LZW_ROW_WORDS);
};

}  // namespace

std::optional<Method> method_named(const std::string& name) {
  if (name == "lzw") return Method::lzw;
  if (name == "rle") return Method::rle;
  if (name == "lzw-rle") return Method::lzw_rle;
  return std::nullopt;
}

void pack_stream(Method method, FileChannel* input, FileChannel* output) {
  const PackHelpers helpers;
  const EntryPoint entry = method == Method::lzw   ? lzw_pack
                           : method == Method::rle ? rle_pack
                                                   : lzw_rle_pack;
  entry(input, output);
}

void expand_stream(Method method, FileChannel* input, FileChannel* output) {
  const LentHelpers helpers;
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
