// Runs one of the codec's entry points between two channels, at the fast
// codec's speed.
#pragma once

#include <optional>
#include <string>

#include "dosfile/channel.h"

namespace qz5pack {

enum class Method { lzw, rle, lzw_rle };

std::optional<Method> method_named(const std::string& name);

void pack_stream(Method method, FileChannel* input, FileChannel* output);
void expand_stream(Method method, FileChannel* input, FileChannel* output);

// The codec's internal error report as one line, or empty when there was none.
std::string codec_error_text();

}  // namespace qz5pack
