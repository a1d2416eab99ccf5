#include "narrow_glyphs.h"

#include <array>

namespace frontend {

namespace {

// The nearest ASCII of 00h-1Fh and of 7Fh-FFh: accented letters lose their
// accents, lines become - | = and +, blocks #.
constexpr std::string_view kLowAscii = " oo****.#o#*****><|!PS_|^v><L-^v";
constexpr std::string_view kHighAscii =
    "^"                   // 7Fh
    "CueaaaaceeeiiiAA"    // 80h
    "EaAooouuyOUcLYPf"    // 90h
    "aiounNao?--\?\?!<>"  // A0h
    "###|++++++|+++++"    // B0h
    "++++-++++++++=++"    // C0h
    "+++++++++++#####"    // D0h
    "aBGpSsutFTOd8fen"    // E0h
    "=+><()/~o..vn2# ";   // F0h
static_assert(kLowAscii.size() == 0x20 && kHighAscii.size() == 0x81);

struct LineDrawing {
  uint8_t character;
  char letter;
};

// Single and double lines alike take the terminal's lines, which are single.
constexpr std::array<LineDrawing, 62> kLineDrawing = {{
    {0xC4, 'q'}, {0xCD, 'q'},                                         // horizontal
    {0xB3, 'x'}, {0xBA, 'x'},                                         // vertical
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},               // upper left
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},               // upper right
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},               // lower left
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},               // lower right
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},               // tee pointing right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},               // tee pointing left
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},               // tee pointing up
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},               // tee pointing down
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},               // crossing
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'},               // shades, full block
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xE3, '{'},  // ° ± ≥ ≤ π
    {0x9C, '}'}, {0xF9, '~'}, {0xFA, '~'}, {0x07, '~'}, {0x04, '`'},  // £ bullets, diamond
    {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},               // up, down
    {0x1A, '+'}, {0x10, '+'}, {0x1B, ','}, {0x11, ','},               // right, left
}};

// Every byte's glyph, made once: the screen is drawn a cell at a time at
// each tick while a program polls, and a walk of the line table per cell
// was a fifth of that drawing.
constexpr std::array<NarrowGlyph, 256> glyph_table() {
  std::array<NarrowGlyph, 256> table{};
  for (unsigned c = 0; c < table.size(); ++c) {
    NarrowGlyph& glyph = table[c];
    glyph = {0, static_cast<char>(c)};
    if (c < 0x20) glyph.ascii = kLowAscii[c];
    if (c >= 0x7F) glyph.ascii = kHighAscii[c - 0x7F];
  }
  for (const LineDrawing& entry : kLineDrawing) table[entry.character].line_drawing = entry.letter;
  return table;
}

constexpr std::array<NarrowGlyph, 256> kGlyphs = glyph_table();

}  // namespace

NarrowGlyph narrow_glyph(uint8_t character) { return kGlyphs[character]; }

bool has_line_drawing(std::string_view acsc, char letter) {
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    if (acsc[i] == letter) return true;
  }
  return false;
}

}  // namespace frontend
