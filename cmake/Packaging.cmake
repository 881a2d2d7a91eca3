# SPDX-License-Identifier: GPL-3.0-or-later
# Installation layout and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

# Man pages and the package's changelog go in gzipped, as Debian policy asks.
set(gz_files)
foreach(src docs/man/quorvel-reader.1 docs/man/quorvel-send.1 docs/debian/changelog)
  get_filename_component(name ${src} NAME)
  if(name STREQUAL "changelog")
    set(name changelog)
  endif()
  set(out ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${src} > ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/${src}
    VERBATIM)
  list(APPEND gz_files ${out})
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${gz_files})

install(FILES ${PROJECT_BINARY_DIR}/packaging/quorvel-reader.1.gz
              ${PROJECT_BINARY_DIR}/packaging/quorvel-send.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz docs/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The long description, one line per entry; "." is an empty line.
if(QUORVEL_NYM_CLIENT)
  set(carried_client
      "It carries the nym-client program it was built with, which connects"
      "to the Nym mixnet.")
else()
  set(carried_client
      "This build carries the loopback stand-in for nym-client, built from"
      "its own sources: submissions travel only between programs on this"
      "machine, never through the Nym mixnet. Build with"
      "-DQUORVEL_NYM_CLIENT=<path to the official nym-client> for real use.")
endif()
set(description
    "quorvel-reader keeps an X25519 key pair, runs the Nym native client as a"
    "child process, opens each submission that arrives (X25519, HKDF-SHA256,"
    "AES-256-GCM) and stores its message and attachments as files. It runs in"
    "a terminal or as a desktop window."
    "."
    ${carried_client})
list(JOIN description "\n" description)

set(CPACK_PACKAGE_NAME quorvel-reader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "quorvel-reader developers")
set(CPACK_PACKAGE_CONTACT "quorvel-reader developers <developers@quorvel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "receiving end of an anonymous drop box over the Nym mixnet")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${description}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window opens attachments in a bubblewrap sandbox (under X11 with an
# untrusted key that xauth makes) and strips metadata with mat2 on export;
# without them it says so and how to install them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bubblewrap, mat2, xauth")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
