// Joins texts onto the end of a text in a caller's buffer.
#pragma once

// Appends the texts of list, up to its null entry, to the end of destination.
void str_join_list(char* destination, const char* const* list);

// str_join(destination, text, ..., nullptr): the null reference ends the
// list. The destination must hold a text already; the caller sizes it.
template <typename... Texts>
void str_join(char* destination, Texts... texts) {
  const char* const list[] = {texts...};
  str_join_list(destination, list);
}
