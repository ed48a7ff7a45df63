# -DKOVA_FUZZ=ON (clang only) builds the logic libraries instrumented for
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer; fuzz/run
# uses its own build folder for it. Without it the fuzz targets are plain
# programs that run their corpus once, as tests.
option(KOVA_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)
if(KOVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KOVA_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
