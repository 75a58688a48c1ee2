# Shared settings of every target of the project.

# mold links the large test programs in a fraction of the default linker's time; a change to
# one file is mostly relinking.
find_program(VENKAL_MOLD mold)
if(VENKAL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

if(VENKAL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings as errors on our own code only; Qt and the other packages are included as
# system headers by their imported targets.
function(venkal_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers
    # GCC 12 reports std::variant and Qt's shared data as "maybe uninitialized" under
    # -O1 with the sanitizers, where nothing is; keep the warning visible but not fatal.
    -Wno-error=maybe-uninitialized)
endfunction()

# One library per top-level folder. The sources are the files the patterns name (by
# default the folder's own), so adding a file pair needs no build edit; CONFIGURE_DEPENDS re-globs
# on every build.
function(venkal_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES_GLOB" ${ARGN})
  if(NOT ARG_SOURCES_GLOB)
    set(ARG_SOURCES_GLOB *.cpp *.h)
  endif()
  set(patterns)
  foreach(p IN LISTS ARG_SOURCES_GLOB)
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${p}")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  # A folder's program entry belongs to its executable, not to its library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    # A folder whose code has not been written yet: a header-only interface.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  venkal_warnings(${name})
  venkal_precompile_qt(${name})
endfunction()

# Qt's headers are large and included everywhere: precompile the common ones per
# target instead of parsing them in every translation unit.
function(venkal_precompile_qt target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QVariant>
    <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QDateTime>
    <QtCore/QHash> <QtCore/QList> <QtCore/QUrl> <QtCore/QUuid>
    <memory> <optional> <functional> <string> <vector> <mutex>)
endfunction()
