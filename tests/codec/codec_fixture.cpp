/*
 * Makes repeatable test data from a seed: the C++ standard fixes the mt19937 sequence, so a
 * failing seed gives the same bytes again.
 */
#include "codec_fixture.h"

#include <random>

Bytes random_bytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
  return bytes;
}

Bytes words(size_t size, uint32_t seed) {
  static const char* const vocabulary[] = {"the ",    "packed ", "file ",  "is ",    "a ",
                                           "header ", "and ",    "codes ", "of ",    "twelve ",
                                           "bits\n",  "table ",  "slot ",  "chain ", "probe "};
  std::mt19937 generator(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    // The copy also stops at the requested size, so the last word may be cut short.
    const char* word = vocabulary[generator() % std::size(vocabulary)];
    while (*word != 0 && bytes.size() < size) bytes.push_back(static_cast<uint8_t>(*word++));
  }
  return bytes;
}
