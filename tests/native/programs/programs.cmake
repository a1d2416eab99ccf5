# DOS programs of our own for the tests of the emulated processor, written
# in GNU as (.code16). A .COM program is linked at 100h into a flat file; an
# .EXE program writes its own MZ header and is linked at 0.
set(QZ5_DOS_TEST_PROGRAMS_DIR ${CMAKE_BINARY_DIR}/tests/native/programs)
set(dos_programs "")
foreach(program HELLO.COM FILES.COM PARENT.COM CHILD.COM RELOC.EXE VECTORS.COM FAULTS.COM OVERLAY.COM CHAIN.COM EDGE.COM KEYS.COM LOADS.COM IOCTL.COM REMOVE.COM CRIT.COM CLOCK.COM)
  string(REGEX REPLACE "\\.(COM|EXE)$" "" stem ${program})
  string(TOLOWER ${stem} source)
  set(base 0x100)
  if(program MATCHES "EXE$")
    set(base 0)
  endif()
  set(object ${QZ5_DOS_TEST_PROGRAMS_DIR}/${source}.o)
  set(out ${QZ5_DOS_TEST_PROGRAMS_DIR}/${program})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QZ5_DOS_TEST_PROGRAMS_DIR}
    COMMAND as --32 --divide -o ${object} ${CMAKE_CURRENT_LIST_DIR}/${source}.s
    COMMAND ld -m elf_i386 -Ttext=${base} --oformat=binary -e 0 -o ${out} ${object}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${source}.s
    COMMENT "Assembling the DOS test program ${program}"
    VERBATIM)
  list(APPEND dos_programs ${out})
endforeach()
add_custom_target(qz5_dos_test_programs ALL DEPENDS ${dos_programs})
