# Initial cache of the sanitizer build (scripts/sanitize.sh): AddressSanitizer and
# UndefinedBehaviorSanitizer in every object and link; undefined behaviour stops the program
# as an address error does. -O1 keeps the run quick and the reports exact. The benchmarks
# are not built: nothing runs them there.
set(CMAKE_CXX_FLAGS "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1 -DNDEBUG" CACHE STRING "")
set(TOLM_OPTIMIZATION "" CACHE STRING "")
set(TOLM_CODEC_OPTIMIZATION "" CACHE STRING "")
set(TOLM_BUILD_BENCHMARKS OFF CACHE BOOL "")
