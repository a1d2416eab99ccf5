// The installer's own texts.
#pragma once

constexpr const char TEXT_MEMORY_ERROR[] = "Critical Error:  Memory management blown";
constexpr const char TEXT_DEFAULT_DESTINATION[] = "C:\\QZ5";
constexpr const char TEXT_DEFAULT_SOURCE[] = "A:";
constexpr const char TEXT_DIRECTORY_ERROR[] = "Unable to Create Directory!";
constexpr const char TEXT_WORKING[] = "W O R K I N G";
constexpr const char TEXT_HIT_A_KEY[] = " and hit a key.";
// Indexed by diskette number minus 1. The source drive and TEXT_HIT_A_KEY are joined behind it,
// hence the trailing space: "... in Drive A: and hit a key."
constexpr const char* const TEXT_DISKETTE_PROMPTS[2] = {
    "Insert QZ5 Diskette #1 in Drive ",
    "Insert QZ5 Diskette #2 in Drive ",
};
constexpr const char TEXT_ALL_FILES[] = "*.*";
constexpr const char TEXT_UNPACKING[] = "Unpacking ";
constexpr const char TEXT_COPYING[] = "Copying ";
constexpr const char TEXT_UNABLE_TO_INSTALL[] = "Unable to Install ";
// Joined straight behind the destination path, so it brings its own backslash: C:\QZ5 gives
// C:\QZ5\setupqz.
constexpr const char TEXT_SETUP_PROGRAM[] = "\\setupqz";
// Tried in this order; .exe gets its turn only when the attempt to start .com returns.
constexpr const char* const TEXT_SETUP_EXTENSIONS[2] = {".com", ".exe"};
constexpr const char TEXT_SETUP_ARGUMENT[] = "/noe";

constexpr const char TEXT_TITLE[] = "Q Z   V   I n s t a l l a t i o n";
constexpr const char TEXT_SOURCE_LABEL[] = "Source Drive: ";
constexpr const char TEXT_DESTINATION_LABEL[] = "Destination Path:";
constexpr const char TEXT_NOTICE[] =
    "In the fields:  Tab: other field  Enter: accept (path: install)  Esc: cancel";
// Indexed by field number, 0 for the source and 1 for the destination, in step with
// dialogue_fields.
constexpr const char* const TEXT_FIELD_PROMPTS[2] = {
    "Enter drive letter where QZ5 diskettes are contained",
    "Enter drive and path to destination for QZ5 files",
};
