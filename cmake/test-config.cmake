# The test configuration that `scripts/venkal test` builds and `scripts/build-cost` times:
#   cmake -C cmake/test-config.cmake -S . -B build/test -G Ninja
# A debug build with AddressSanitizer and UndefinedBehaviorSanitizer, tests and benchmarks.
# -O0: the sanitizers find the same faults and the compile costs about half of -O1. -g0: the
# sanitizers' stacks name each function (the symbol table's, and -O0 inlines nothing) and its
# offset, without file and line; line tables (-g1) were 5% of a batch's compile and more of each
# link. A session that wants lines gives -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O0" after this file (a
# debugging session wants a build of its own with -g).
set(CMAKE_BUILD_TYPE Debug CACHE STRING "" FORCE)
# clang compiles the sanitizer build in about two thirds of GCC's time (a third less for a batch
# of test files, 2026-12-28) with the same sanitizers; the run build stays GCC's, so the code
# is compiled and its warnings checked by both. A build folder made with another compiler must be
# made afresh (CMake refuses to switch one).
set(CMAKE_CXX_COMPILER clang++ CACHE FILEPATH "")
set(CMAKE_CXX_FLAGS_DEBUG "-g0 -O0" CACHE STRING "" FORCE)
set(VENKAL_SANITIZE ON CACHE BOOL "" FORCE)
set(VENKAL_BUILD_TESTS ON CACHE BOOL "" FORCE)
set(VENKAL_BUILD_BENCH ON CACHE BOOL "" FORCE)
# Shared libraries: see VENKAL_SHARED_LIBRARIES in VenkalTargets.cmake.
set(VENKAL_SHARED_LIBRARIES ON CACHE BOOL "" FORCE)
# Built from scratch far more often than edited: see VENKAL_UNITY_BUILD in VenkalTargets.cmake.
set(VENKAL_UNITY_BUILD ON CACHE BOOL "" FORCE)
# Each library one batch: clang's parse of the shared headers dominates a sanitizer batch at -O0.
# The six libraries of more than 64 files took 191 s of CPU against 237 s in batches of 64 and 200 s
# in batches of 128; the app library's 292 files 53 s as one batch against 79 s as five. The
# largest batch takes 1.7 GB (the app library's), about 5 MB more for each file: up to this size a
# batch stays near 2.2 GB. An edited file recompiles its whole library (the app's in about 55 s).
# The run build's batches are the same size (scripts/venkal).
set(VENKAL_LIBRARY_BATCH_SIZE 384 CACHE STRING "" FORCE)
# Each test program one batch (the largest has 70 files): GCC's parse of the tests
# (scripts/gcc-syntax-check) reads this setting, so that both compilers see the same batches.
set(VENKAL_TEST_BATCH_SIZE 128 CACHE STRING "" FORCE)
# Each header of the libraries compiled alone, so that a missing include the batches would hide
# fails: see VENKAL_CHECK_HEADERS in VenkalTargets.cmake.
set(VENKAL_CHECK_HEADERS ON CACHE BOOL "" FORCE)
# Each batched source parsed alone by scripts/check-includes, which `scripts/venkal` runs on this
# build: a header a source includes first is proven there, not by a file of its own.
set(VENKAL_SOURCES_PARSED_ALONE ON CACHE BOOL "" FORCE)
# The checkout's revision in the information dictionary changes with every edit and would relink
# every test program each time; the run build carries it (tests/CMakeLists.txt checks its script).
set(VENKAL_DEVELOPMENT_SOURCE_MARKER OFF CACHE BOOL "" FORCE)
# The end-to-end suite (tests/e2e) runs the real program against the test backend and identity
# service on loopback origins: a build reaches them only through its own configuration. A run
# puts its servers on ports the system picks and hands them to the program, which takes them
# only in internal test mode and only in place of these loopback origins.
# Internal test mode stays absent here, so that the environment switches it per process.
set(VENKAL_BACKEND_TEST_ORIGIN "http://127.0.0.1:47831" CACHE STRING "" FORCE)
set(VENKAL_BACKEND_TEST_PLATFORM "cloudflare" CACHE STRING "" FORCE)
set(VENKAL_IDENTITY_TOOLKIT_BASE_URL "http://127.0.0.1:47832" CACHE STRING "" FORCE)
set(VENKAL_SECURE_TOKEN_BASE_URL "http://127.0.0.1:47832" CACHE STRING "" FORCE)
# The About page's links, so the views and the pictures of the test build show them.
set(VENKAL_PRIVACY_POLICY_URL "https://venkal.example/privacy" CACHE STRING "" FORCE)
set(VENKAL_TERMS_OF_SERVICE_URL "https://venkal.example/terms" CACHE STRING "" FORCE)
set(VENKAL_SUPPORT_EMAIL "support@venkal.example" CACHE STRING "" FORCE)
