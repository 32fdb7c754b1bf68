# The sanitizer build (VREL_SANITIZE): AddressSanitizer and UndefinedBehaviorSanitizer for the
# whole program and its tests, with every undefined-behaviour report fatal, and the lock-order
# check (core/ground/lock_order_check.h). Debug builds check the lock order too.
option(VREL_SANITIZE "Build with address and undefined-behaviour sanitizers and lock-order checks" OFF)

if(VREL_SANITIZE)
  # The vptr check is left out: WebKit's JavaScriptCore calls libstdc++'s inline shared_ptr code,
  # which resolves to our instrumented copy, and the check then misreads WebKit's own objects.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Built to run the tests once: -O1 with line tables only halves the compile time, and a report
  # needs no more than functions, files and lines.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  # ctest runs this file before any test: the leak suppressions for third-party libraries reach
  # every test, also when ctest is run by hand in the sanitizer build folder.
  file(WRITE "${CMAKE_BINARY_DIR}/sanitizer_environment.cmake"
       "set(ENV{LSAN_OPTIONS} \"suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0\")\n")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY TEST_INCLUDE_FILES
               "${CMAKE_BINARY_DIR}/sanitizer_environment.cmake")
endif()

if(VREL_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(VREL_LOCK_CHECKS)
endif()

# Tests that run a program under strace: LeakSanitizer cannot stop the threads of a traced process
# (it uses ptrace itself), so leak detection is off for them alone.
set(VREL_UNDER_STRACE_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
