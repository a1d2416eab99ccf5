# What `cmake --install` puts where, besides the programs (their own
# folders install them) and the manual pages (doc/):
#   share/qz5/dos/    the installer as DOS programs and the setup stub
#   share/qz5/demo/   the demo's diskette images, which qz5-install finds
#                     from its own place
#   share/bash-completion/completions/   completion for both programs
#   share/doc/qz5/    copyright and changelog
set(QZ5_DATA_DIR ${CMAKE_INSTALL_DATADIR}/qz5)
foreach(target qz5_native_installer qz5_native_installer_exe qz5_native_setup_stub)
  if(TARGET ${target})
    install(FILES $<TARGET_PROPERTY:${target},QZ5_PROGRAM> DESTINATION ${QZ5_DATA_DIR}/dos)
  endif()
endforeach()
if(TARGET demo_diskettes)
  install(FILES ${CMAKE_BINARY_DIR}/demo/disk1.img ${CMAKE_BINARY_DIR}/demo/disk2.img
          DESTINATION ${QZ5_DATA_DIR}/demo)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/completion/qz5-install ${CMAKE_SOURCE_DIR}/completion/qz5-pack
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Debian keeps a package's copyright and changelog in its doc folder, the
# changelog and the manual pages compressed; the package sets
# QZ5_DEBIAN_LAYOUT (see Packaging.cmake), a plain install leaves them as
# they are.
configure_file(${CMAKE_SOURCE_DIR}/doc/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/doc/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(CODE "set(QZ5_MANDIR \"${CMAKE_INSTALL_MANDIR}\")\nset(QZ5_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")")
install(CODE [[
  if(QZ5_DEBIAN_LAYOUT)
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(GLOB compress "${root}/${QZ5_MANDIR}/man1/qz5-*.1" "${root}/${QZ5_DOCDIR}/changelog")
    foreach(file IN LISTS compress)
      execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "gzip ${file} failed")
      endif()
    endforeach()
  endif()
]])
