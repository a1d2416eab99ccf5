// Runs one of the codec's entry points between two channels, at the fast
// codec's speed.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "dosfile/channel.h"

namespace qz5pack {

enum class Method { lzw, rle, lzw_rle };

// Each method by the name the command line and the messages give it.
const std::map<std::string, Method>& methods_by_name();
const std::string& method_name(Method method);

void pack_stream(Method method, FileChannel* input, FileChannel* output);
void expand_stream(Method method, FileChannel* input, FileChannel* output);

// The codec's internal error report as one line, or empty when there was none.
std::string codec_error_text();
// Throws ToolError naming the file when the codec reported an error.
void fail_on_codec_error(const std::filesystem::path& file);

}  // namespace qz5pack
