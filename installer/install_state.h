// The values the run keeps from start to end, shared by the run, the
// screen and the dialogue.
#pragma once

#include <cstdint>

#include "codec/packed.h"
#include "dosfile/channel.h"
#include "dosfile/dirscan.h"

// The destination field holds 31 characters; the fix rule may insert a ':'.
constexpr uint16_t DESTINATION_FIELD_LENGTH = 31;
constexpr uint16_t DESTINATION_MAX = DESTINATION_FIELD_LENGTH + 1;
constexpr uint16_t SOURCE_FIELD_LENGTH = 2;
// A DOS file name: 8 characters, a point and 3 characters.
constexpr uint16_t FILE_NAME_MAX = 12;

// Entries of the colour letters N, R, H and U in the screen's attribute
// tables (screen/output.h).
constexpr uint16_t COLOUR_INDEX_N = 0;
constexpr uint16_t COLOUR_INDEX_R = 1;
constexpr uint16_t COLOUR_INDEX_H = 2;
constexpr uint16_t COLOUR_INDEX_U = 4;

struct InstallRun {
  // The work block: every file buffer of the run lives in it.
  uint16_t block_segment;
  uint16_t block_paragraphs;
  uint16_t block_bytes;
  uint16_t block_half;

  char source[4];
  char destination[DESTINATION_MAX + 1];
  uint8_t cancelled;  // 0 or 0xFF

  char message[80];  // message-row texts
  char pattern[10];  // source drive + "*.*"
  char source_path[SOURCE_FIELD_LENGTH + FILE_NAME_MAX + 1];
  char output_path[DESTINATION_MAX + 1 + FILE_NAME_MAX + 1];  // destination + "\" + name
  char setup_path[DESTINATION_MAX + 1 + FILE_NAME_MAX + 1];   // the setup program's, at the end

  PackedHeader header;
  DirEntry* entry;
  FileChannel* input;
  FileChannel* output;
};
extern InstallRun install_state;

// The two halves of install_message, which the run also uses on their own.
void install_blank_message_row();
void install_write_message(const char* text, uint16_t colour);

// Handles every file on the diskette now in the source drive.
void install_diskette(uint16_t number);
// Waits until any key arrives; the key is not used.
void install_wait_for_key();
