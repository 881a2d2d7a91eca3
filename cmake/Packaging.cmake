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

# What the package carries, said in its version and description: a build
# with the loopback stand-in (built here, or a copy of it named as the
# client, as the README's check does) cannot reach the mixnet, and its
# package must not pass for one that can. The stand-in reads settings
# named QUORVEL_LOOPBACK_*; the official nym-client has no such text.
set(carries_loopback ON)
if(QUORVEL_NYM_CLIENT)
  get_filename_component(named_client "${QUORVEL_NYM_CLIENT}" ABSOLUTE
                         BASE_DIR "${CMAKE_BINARY_DIR}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${named_client}")
  file(STRINGS "${named_client}" loopback_marks REGEX "^QUORVEL_LOOPBACK_" LIMIT_COUNT 1)
  if(NOT loopback_marks)
    set(carries_loopback OFF)
  endif()
endif()

# The long description, one line per entry; "." is an empty line.
if(NOT carries_loopback)
  set(carried_client
      "It carries the nym-client program it was built with, which connects"
      "to the Nym mixnet.")
  set(package_version ${PROJECT_VERSION})
  set(summary "receiving end of an anonymous drop box over the Nym mixnet")
else()
  set(carried_client
      "This build carries the loopback stand-in for nym-client: it cannot"
      "reach the Nym mixnet, and submissions travel only between programs on"
      "this machine. Build with"
      "-DQUORVEL_NYM_CLIENT=<path to the official nym-client> for real use.")
  # "~" sorts before the release itself: an official package of the same
  # version replaces this one.
  set(package_version ${PROJECT_VERSION}~loopback)
  set(summary "anonymous drop box reader, loopback test build (no mixnet)")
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
set(CPACK_PACKAGE_VERSION ${package_version})
set(CPACK_PACKAGE_VENDOR "quorvel-reader developers")
set(CPACK_PACKAGE_CONTACT "quorvel-reader developers <developers@quorvel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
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
