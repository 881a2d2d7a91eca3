# SPDX-License-Identifier: GPL-3.0-or-later
# Compiler flags of the libFuzzer build (QUORVEL_FUZZ=ON). Everything is
# instrumented for coverage and built with AddressSanitizer and
# UndefinedBehaviorSanitizer; only the fuzz executables link libFuzzer itself,
# so the tools and libraries keep their own entry points.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUORVEL_FUZZ needs clang (configure with CC=clang-19 CXX=clang++-19)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
