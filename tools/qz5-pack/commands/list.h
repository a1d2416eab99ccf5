// `qz5-pack list`: diskettes as the installer will see them, as a table for
// people or as JSON for scripts.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "diskette_view.h"

namespace qz5pack {

struct ListOptions {
  std::vector<std::filesystem::path> paths;  // diskette folders, images, a set's OUTDIR
  bool json = false;
  std::optional<unsigned> format;  // KB a folder's space is counted on
};

// Reads every diskette the paths name, then writes them as a table or JSON.
void list(const ListOptions& options, std::ostream& out);

void print_table(const std::vector<DisketteView>& diskettes, std::ostream& out);
void print_json(const std::vector<DisketteView>& diskettes, std::ostream& out);

// "1 file", "2 files".
std::string count_of(size_t count, const char* what);

}  // namespace qz5pack
