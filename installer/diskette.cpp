// One diskette: every file that "*.*" finds on the source drive is expanded
// (packed files) or copied (plain files) into the destination, then stamped.
#include "codec/lzw.h"
#include "codec/packed.h"
#include "dosfile/channel.h"
#include "dosfile/dirscan.h"
#include "dosfile/file_copy.h"
#include "dosfile/str_join.h"
#include "input/keyboard.h"
#include "install.h"
#include "install_state.h"
#include "platform/pc.h"
#include "screen/draw.h"
#include "texts.h"

namespace {

// A file that could not be installed whole is named on the message row, and
// the user confirms with a key before the run goes on.
void report_not_installed(const char* name) {
  InstallRun& run = install_state;
  run.message[0] = 0;
  str_join(run.message, TEXT_UNABLE_TO_INSTALL, name, "!", nullptr);
  install_message(run.message, 'N');
  key_beep();
  install_wait_for_key();
}

void build_output_path(const char* name) {
  InstallRun& run = install_state;
  run.output_path[0] = 0;
  str_join(run.output_path, run.destination, "\\", name, nullptr);
}

// Gives the finished output file its date and time. A file that cannot be
// opened for update (a read-only one) keeps the date of its writing.
void stamp_output(const FileStamp* stamp) {
  FileChannel* update = nullptr;
  if (channel_open_update('O', install_state.output_path, &update) != 0) return;
  file_set_stamp(update, stamp);
  channel_close_update(update);
}

// An open that failed after DOS gave a handle still holds a slot.
void close_failed_open(FileChannel* channel) {
  if (channel != nullptr) channel_close(channel);
}

void install_plain() {
  InstallRun& run = install_state;
  DirEntry* entry = run.entry;
  run.message[0] = 0;
  str_join(run.message, TEXT_COPYING, entry->name, nullptr);
  install_write_message(run.message, 'H');
  build_output_path(entry->name);
  if (file_copy(run.source_path, run.output_path, run.block_segment, 0, run.block_bytes) != 0) {
    report_not_installed(entry->name);
    return;
  }
  stamp_output(&entry->stamp);
}

// Expands the packed file open on the input channel, which stands just
// behind its header, and closes the input channel.
void install_packed() {
  InstallRun& run = install_state;
  const char* stored_name = run.header.name;
  if (!packed_name_valid(&run.header)) {
    channel_close(run.input);
    return;
  }
  run.message[0] = 0;
  str_join(run.message, TEXT_UNPACKING, run.entry->name, " (", stored_name, ")", nullptr);
  install_write_message(run.message, 'H');
  build_output_path(stored_name);

  run.output = nullptr;
  if (channel_open('O', run.output_path, &run.output, run.block_segment, run.block_half,
                   run.block_half) != 0) {
    close_failed_open(run.output);
    channel_close(run.input);
    report_not_installed(stored_name);
    return;
  }
  lzw_expand(run.input, run.output);
  // A damaged stream stops the expansion with the codec's report, and a
  // failed write at once: the file is cut short like one that met a read
  // error.
  bool whole =
      run.input->first_error == 0 && run.output->first_error == 0 && !packed_last_error.raised;
  if (channel_close(run.output) != 0) whole = false;
  channel_close(run.input);
  if (!whole) {
    report_not_installed(stored_name);
    return;
  }
  stamp_output(&run.header.stamp);
}

void install_entry() {
  InstallRun& run = install_state;
  install_blank_message_row();
  run.source_path[0] = 0;
  str_join(run.source_path, run.source, run.entry->name, nullptr);

  // A file whose input channel cannot be opened is named as not
  // installed: what it is can't be told, and a copy that got through (the
  // failure gone by then) would install a packed file unexpanded.
  run.input = nullptr;
  if (channel_open('I', run.source_path, &run.input, run.block_segment, 0, run.block_half) != 0) {
    close_failed_open(run.input);
    report_not_installed(run.entry->name);
    return;
  }
  packed_read_header(run.input, &run.header);
  if (packed_is_packed(&run.header)) {
    install_packed();
    return;
  }
  channel_close(run.input);
  install_plain();
}

}  // namespace

void install_diskette(uint16_t number) {
  InstallRun& run = install_state;
  install_blank_message_row();
  key_beep();
  run.message[0] = 0;
  str_join(run.message, TEXT_DISKETTE_PROMPTS[number - 1], run.source, TEXT_HIT_A_KEY, nullptr);
  install_write_message(run.message, 'H');
  install_wait_for_key();
  install_message(TEXT_WORKING, 'B');

  run.pattern[0] = 0;
  str_join(run.pattern, run.source, TEXT_ALL_FILES, nullptr);
  if (dir_find_first(run.pattern, 0, &run.entry) != 0) return;
  do {
    install_entry();
  } while (dir_find_next() == 0);
}
