# Run by the build (platform/CMakeLists.txt) every time: writes the checkout's HEAD and the
# SHA-256 of its uncommitted changes (`git diff HEAD`) as the information dictionary's
# development source marker. The header changes only when they do, so an unchanged checkout
# recompiles nothing. Outside a git checkout both are empty (the marker is then absent).
#   cmake -DSOURCE=<checkout> -DOUTPUT=<header> -P VenkalSourceRevision.cmake
set(revision "")
set(digest "")
find_program(VENKAL_GIT git)
if(VENKAL_GIT)
  execute_process(COMMAND "${VENKAL_GIT}" -C "${SOURCE}" rev-parse HEAD
    OUTPUT_VARIABLE head RESULT_VARIABLE head_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(head_status EQUAL 0)
    execute_process(COMMAND "${VENKAL_GIT}" -C "${SOURCE}" diff HEAD --binary
      OUTPUT_VARIABLE changes RESULT_VARIABLE diff_status ERROR_QUIET)
    if(diff_status EQUAL 0)
      set(revision "${head}")
      string(SHA256 digest "${changes}")
    endif()
  endif()
endif()
set(text "#pragma once\n// Written by cmake/VenkalSourceRevision.cmake at build time.\n")
string(APPEND text "#define VENKAL_INFO_DEVELOPMENT_SOURCE_REVISION \"${revision}\"\n")
string(APPEND text "#define VENKAL_INFO_DEVELOPMENT_SOURCE_DIRTY_DIGEST \"${digest}\"\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
