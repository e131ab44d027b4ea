# What an operator downloads: the Windows edition as a zip, the Linux edition as
# a Debian package. Only the program and its operator guide are installed, never
# the tests, benchmarks or the demo window. tools/package.sh drives both.

# The host builds (the Windows code on our simulation) ship nothing.
if(NOT WIN32 AND NOT TESSUVO_DESKTOP STREQUAL "x11")
  return()
endif()

set(TESSUVO_GUIDE "${PROJECT_SOURCE_DIR}/docs/快速上手.md")

set(CPACK_PACKAGE_NAME tessuvo)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT Quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QQ chat responder that works through the screen, mouse and keyboard")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessuvo watches one pixel of a QQ chat window, copies each new message with a
triple click and Ctrl+C, answers slash commands from a command library that
the chat's users edit, and types the reply into the input box. It speaks no
messaging protocol: the chat window must stay on top and unmoved while it runs.")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/dist")

if(WIN32)
  # A flat folder: the .exe, the guide beside it, and their checksums.
  install(TARGETS tessuvo RUNTIME DESTINATION .)
  install(FILES "${TESSUVO_GUIDE}" DESTINATION .)
  install(CODE [[
    set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(sums "")
    foreach(name tessuvo.exe 快速上手.md)
      file(SHA256 "${folder}/${name}" hash)
      string(APPEND sums "${hash}  ${name}\n")
    endforeach()
    file(WRITE "${folder}/SHA256SUMS" "${sums}")
  ]])
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tessuvo-${PROJECT_VERSION}-windows-x64")
elseif(TESSUVO_DESKTOP STREQUAL "x11")
  # The launcher and the two editions it chooses between, side by side.
  install(TARGETS tessuvo tessuvo-x11 tessuvo-wayland RUNTIME DESTINATION bin)
  install(FILES "${TESSUVO_GUIDE}" "${PROJECT_SOURCE_DIR}/cmake/debian/copyright"
          DESTINATION share/doc/tessuvo)
  # The guide's screenshots, so that its image links work where it is installed.
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/images" DESTINATION share/doc/tessuvo
          FILES_MATCHING PATTERN "*.png")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Runtime libraries (libx11-6, libxtst6, libxfixes3, libstdc++6...) as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  find_program(DPKG dpkg)
  if(DPKG)
    execute_process(COMMAND ${DPKG} --print-architecture
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
  else()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  endif()
  set(CPACK_DEBIAN_FILE_NAME "tessuvo_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb")
endif()

include(CPack)
