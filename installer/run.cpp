// The installation run from the work block to the chaining of the setup
// program.
#include "dosfile/mem_block.h"
#include "dosfile/str_join.h"
#include "input/keyboard.h"
#include "install.h"
#include "install_state.h"
#include "platform/pc.h"
#include "screen/draw.h"
#include "screen/output.h"
#include "texts.h"

InstallRun install_state;

namespace {

constexpr uint8_t FLAG_ON = 0xFF;
constexpr uint8_t ATTR_LIGHT_GREY = 0x07;
constexpr uint8_t CURSOR_HIDDEN_START = 16;

[[noreturn]] void fail_for_memory() {
  dos_print(TEXT_MEMORY_ERROR);
  dos_exit(0);
}

// Takes the largest block up to WORK_BLOCK_PARAGRAPHS. When the full size is
// refused, the largest free block is asked for once; if that fails as well,
// or there is no free memory at all, the run has no block and ends.
void get_work_block() {
  InstallRun& run = install_state;
  uint16_t paragraphs = WORK_BLOCK_PARAGRAPHS;
  int16_t status = mem_block_get(&paragraphs, &run.block_segment);
  if (status > 0 && paragraphs != 0) status = mem_block_get(&paragraphs, &run.block_segment);
  if (status != 0) fail_for_memory();
  run.block_paragraphs = paragraphs;
  run.block_bytes = static_cast<uint16_t>(paragraphs * 16U);
  run.block_half = static_cast<uint16_t>(run.block_bytes / 2);
}

void copy_text(char* target, const char* text, uint16_t limit) {
  uint16_t i = 0;
  for (; i < limit && text[i] != 0; ++i) target[i] = text[i];
  target[i] = 0;
}

// The first argument, cut to the length of the destination field.
void take_defaults(int argc, const char* const* argv) {
  InstallRun& run = install_state;
  const char* destination = argc < 2 ? TEXT_DEFAULT_DESTINATION : argv[1];
  copy_text(run.destination, destination, DESTINATION_FIELD_LENGTH);
  copy_text(run.source, TEXT_DEFAULT_SOURCE, SOURCE_FIELD_LENGTH);
}

uint16_t text_length(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

void enter_destination() {
  InstallRun& run = install_state;
  scr_cursor_shape(CURSOR_HIDDEN_START, 0);
  uint16_t length = text_length(run.destination);
  if (length > 0 && run.destination[length - 1] == '\\') run.destination[length - 1] = 0;
  if (dos_change_dir(run.destination) != 0) {
    if (dos_make_dir(run.destination) != 0) {
      install_message(TEXT_DIRECTORY_ERROR, 'N');
      run.cancelled = FLAG_ON;
    } else {
      dos_change_dir(run.destination);
    }
  }
  if (run.source[1] != ':') run.source[1] = ':';
}

// Clears the screen, gives the work block back and starts the setup program
// in the installer's place. Returns only when neither name can be started.
int16_t chain_setup_program() {
  InstallRun& run = install_state;
  run.setup_path[0] = 0;
  str_join(run.setup_path, run.destination, TEXT_SETUP_PROGRAM, nullptr);
  const uint16_t stem = text_length(run.setup_path);

  scr_colour_attrs[COLOUR_INDEX_N] = ATTR_LIGHT_GREY;
  scr_mono_attrs[COLOUR_INDEX_N] = ATTR_LIGHT_GREY;
  scr_clear();
  scr_cursor_to(1, 1);
  mem_block_free(run.block_segment);

  for (const char* extension : TEXT_SETUP_EXTENSIONS) {
    run.setup_path[stem] = 0;
    str_join(run.setup_path, extension, nullptr);
    const char* const args[] = {run.setup_path, TEXT_SETUP_ARGUMENT, nullptr};
    program_chain(run.setup_path, args);
  }
  return -1;
}

}  // namespace

void install_wait_for_key() {
  while (key_poll() == 0) {
  }
}

int16_t install_run(int argc, const char* const* argv) {
  get_work_block();
  take_defaults(argc, argv);
  install_draw_screen();
  install_dialogue();
  if (install_state.cancelled == 0) enter_destination();
  if (install_state.cancelled == 0) {
    install_diskette(1);
    install_diskette(2);
  }
  return chain_setup_program();
}
