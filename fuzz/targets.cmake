# SPDX-License-Identifier: GPL-3.0-or-later
# The fuzz targets, one per parser, and the library each one exercises.
# Shared by the libFuzzer build (fuzz/CMakeLists.txt) and the corpus replay
# in the normal test run (tests/fuzz/CMakeLists.txt).
set(QUORVEL_FUZZ_TARGETS address base64 envelope flags frames key_file storage)
set(QUORVEL_FUZZ_LIBS_address quorvel_nym)
set(QUORVEL_FUZZ_LIBS_base64 quorvel_common)
set(QUORVEL_FUZZ_LIBS_envelope quorvel_seal)
set(QUORVEL_FUZZ_LIBS_flags quorvel_app)
set(QUORVEL_FUZZ_LIBS_frames quorvel_link)
set(QUORVEL_FUZZ_LIBS_key_file quorvel_keys)
set(QUORVEL_FUZZ_LIBS_storage quorvel_store)
