# The fuzzers, included by the top CMakeLists.txt after the layer libraries.
# The libFuzzer targets, built only with clang and in a build directory of their
# own (scripts/fuzz configures build-fuzz with CC=clang CXX=clang++, BUILD_TESTING
# off and FILEDESK_FUZZ on). The core is built with coverage instrumentation and
# the sanitizers, so that the fuzzers see its branches and its faults. A fuzzer
# NAME is the file tests/fuzz/NAME_fuzzer.cc, its seed corpus
# tests/fuzz/corpus/NAME/ and its optional dictionary tests/fuzz/NAME.dict;
# adding one is a line filedesk_add_fuzzer(NAME [SOURCE...]) below, the
# sources being what it needs of tests/support beyond its headers.
option(FILEDESK_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(FILEDESK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FILEDESK_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # clang counts sign conversions under -Wconversion; gcc, which the other builds use, does not.
  # On the lowest layer, PUBLIC: every layer above it and every fuzzer gets them.
  target_compile_options(filedesk_base PUBLIC -fsanitize=fuzzer-no-link ${FUZZ_SANITIZERS}
    -Wno-sign-conversion)
  target_link_options(filedesk_base PUBLIC ${FUZZ_SANITIZERS})
  add_custom_target(fuzzers)

  function(filedesk_add_fuzzer name)
    add_executable(${name}_fuzzer ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzzer.cc ${ARGN})
    target_link_libraries(${name}_fuzzer PRIVATE filedesk_core)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name}_fuzzer)
  endfunction()

  filedesk_add_fuzzer(key_decoder)
  filedesk_add_fuzzer(host_name)
  filedesk_add_fuzzer(exchange_file tests/support/temp_tree.cc)
  filedesk_add_fuzzer(browser tests/support/temp_tree.cc)
endif()
