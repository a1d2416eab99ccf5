/*
 * Finds the destination's end once, then appends each text there and terminates the result.
 */
#include "dosfile/str_join.h"

void str_join_list(char* destination, const char* const* list) {
  while (*destination != '\0') ++destination;
  for (; *list != nullptr; ++list) {
    for (const char* text = *list; *text != '\0'; ++text) *destination++ = *text;
  }
  *destination = '\0';
}
