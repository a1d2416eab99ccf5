// `qz5-pack list`: diskettes as the installer will see them, as a table for
// people or as JSON for scripts.
#pragma once

#include <iosfwd>
#include <vector>

#include "diskette_view.h"

namespace qz5pack {

void print_table(const std::vector<DisketteView>& diskettes, std::ostream& out);
void print_json(const std::vector<DisketteView>& diskettes, std::ostream& out);

// "1 file", "2 files".
std::string count_of(size_t count, const char* what);
// Space used and free in a diskette's clusters (as KB) and root entries.
std::string space_text(const DisketteSpace& space);

}  // namespace qz5pack
