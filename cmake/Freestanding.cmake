# Proves that the system folders compile freestanding: no heap, no
# exceptions, no RTTI, no host or library headers. The same sources are
# compiled once more with freestanding flags; a script then checks their
# includes and that the objects need nothing from outside but the seam
# (platform/pc.h) and the compiler's memory helpers.
# No function of the system may keep a large local: the DOS program runs on
# a stack of 4 KB, shared by the calls nested below the installation run.
set(QZ5_SYSTEM_FRAME_LIMIT 1024)
if(QZ5_SYSTEM_SOURCES)
  add_library(qz5_freestanding OBJECT ${QZ5_SYSTEM_SOURCES})
  target_include_directories(qz5_freestanding PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform/emulated)
  target_compile_options(qz5_freestanding PRIVATE
    -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-threadsafe-statics -fno-sanitize=all -Wall -Wextra
    -Wframe-larger-than=${QZ5_SYSTEM_FRAME_LIMIT} ${QZ5_WERROR_FLAGS})
  add_custom_target(freestanding_check ALL
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DOBJECTS="$<TARGET_OBJECTS:qz5_freestanding>"
      -DWORK_DIR=${CMAKE_BINARY_DIR}/freestanding
      -P ${CMAKE_SOURCE_DIR}/cmake/check_freestanding.cmake
    DEPENDS qz5_freestanding
    COMMAND_EXPAND_LISTS
    COMMENT "Checking that the system folders are freestanding"
    VERBATIM)
endif()
