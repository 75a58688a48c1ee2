# Shared settings of every target of the project.

# mold links the large test programs in a fraction of the default linker's time; a change to
# one file is mostly relinking.
find_program(VENKAL_MOLD mold)
if(VENKAL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# The compilers allocate and free some tens of millions of small blocks in a large batch, and
# glibc's allocator is slower at it than thread-caching malloc's: preloaded into each compile,
# clang's sanitizer batches took 6-7% less CPU and GCC's -O2 batches 5-6% less, with the same
# output and about the same memory (docs/performance/build-and-test-cost.md, "The compilers' allocator"). Only the
# compiles get it (the launcher), not the links, moc or anything the build runs: a test
# program under the sanitizers must keep its own allocator. Without the library, nothing changes.
# scripts/gcc-syntax-check reads this setting for the parses it runs itself.
find_file(VENKAL_COMPILER_ALLOCATOR NAMES libtcmalloc_minimal.so.4
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib64 /usr/lib
  DOC "A malloc preloaded into every compile (LD_PRELOAD); OFF for the system's own")
if(VENKAL_COMPILER_ALLOCATOR)
  set(CMAKE_CXX_COMPILER_LAUNCHER env "LD_PRELOAD=${VENKAL_COMPILER_ALLOCATOR}" ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The optimised builds put every function and object in a section of its own and the linker
# drops the ones nothing reaches; what stays is laid out tighter, so that the pages the
# start-up touches (the kernel maps 64 KiB around each one read) carry less code it never runs.
set(VENKAL_OPTIMISED_CONFIGS "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_options("$<${VENKAL_OPTIMISED_CONFIGS}:-ffunction-sections;-fdata-sections>")
add_link_options("$<${VENKAL_OPTIMISED_CONFIGS}:LINKER:--gc-sections>")

# The run build's debug information is line tables only (-g1, after CMake's -g): backtraces,
# heaptrack and callgrind keep every function's name, file and line. With the whole of it the
# program was 841 MB instead of 176 MB, and a cold run build took 4,309 s of CPU instead of
# 3,326 s (docs/performance/build-and-test-cost.md).
# The run build that `scripts/venkal test` makes only to prove it compiles and loads leaves them
# out (VENKAL_RUN_BUILD_LINE_TABLES=OFF: -g0, after both).
option(VENKAL_RUN_BUILD_LINE_TABLES "Line tables (-g1) in the RelWithDebInfo build" ON)
if(VENKAL_RUN_BUILD_LINE_TABLES)
  add_compile_options("$<$<CONFIG:RelWithDebInfo>:-g1>")
else()
  add_compile_options("$<$<CONFIG:RelWithDebInfo>:-g0>")
endif()

# GCC collects its own garbage whenever its heap has grown past 128 MiB (its default on a machine
# with a few GiB), and a file that parses Qt's and the standard library's templates collects many
# times over: a tenth of a test batch's parse and of the program's largest batch at -O2. From 1 GiB
# on it collects less often: the code, warnings and errors are the same, for less CPU (a test batch's
# parse 18% less, the run build's compiles 4-10% less) and up to 30% more memory (the program's
# largest batch 1.4 to 1.8 GB; docs/performance/build-and-test-cost.md).
add_compile_options("$<$<CXX_COMPILER_ID:GNU>:--param=ggc-min-heapsize=1048576>")

# The program's start-up functions first and together in the optimised builds: the start-up
# then touches a few hundred KiB of the program's code instead of 64 KiB windows all over it
# (the kernel maps that much around every page read, and it stays resident).
# scripts/startup-symbol-order writes the list. Debian's mold (1.10) cannot order by it, so this
# one link goes through lld (a second or two more than mold); names the list holds that the
# program no longer has are passed over.
find_program(VENKAL_LLD NAMES ld.lld ld.lld-14)

# That link also packs the program's relative relocations (DT_RELR): the loader reads a few KiB
# instead of 400 KiB of relocation records (docs/performance.md). glibc (2.36 on) starts such a
# program only if it needs libc's GLIBC_ABI_DT_RELR version; the GNU linker adds that need
# itself, Debian's lld 14 does not, so the program refers to the version's own symbol
# (VENKAL_PACKED_RELATIVE_RELOCATIONS in program/main.cpp). A system whose libc lacks it
# keeps plain relocations.
if(VENKAL_LLD)
  include(CheckCXXSourceRuns)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=lld LINKER:--pack-dyn-relocs=relr)
  check_cxx_source_runs([[
    extern "C" const char GLIBC_ABI_DT_RELR;
    extern "C" const void* const venkal_dt_relr_version_need = &GLIBC_ABI_DT_RELR;
    static const char* const names[] = {"packed", "relocations"};
    int main(int argc, char**) { return names[argc - 1][0] == 'p' ? 0 : 1; }
  ]] VENKAL_PACKED_RELATIVE_RELOCATIONS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

function(venkal_startup_layout target)
  set(order "${PROJECT_SOURCE_DIR}/cmake/startup-symbol-order.txt")
  if(VENKAL_LLD AND EXISTS "${order}")
    target_link_options(${target} PRIVATE
      "$<${VENKAL_OPTIMISED_CONFIGS}:-fuse-ld=lld;LINKER:--symbol-ordering-file=${order};LINKER:--no-warn-symbol-ordering>")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${order}")
    if(VENKAL_PACKED_RELATIVE_RELOCATIONS)
      target_link_options(${target} PRIVATE
        "$<${VENKAL_OPTIMISED_CONFIGS}:LINKER:--pack-dyn-relocs=relr;LINKER:--undefined=venkal_dt_relr_version_need>")
      target_compile_definitions(${target} PRIVATE "$<${VENKAL_OPTIMISED_CONFIGS}:VENKAL_PACKED_RELATIVE_RELOCATIONS>")
    endif()
  endif()
  venkal_lead_needed_libraries(${target})
endfunction()

# The loader looks every symbol of every library up in the program's needed libraries in the
# order the link names them, and the link names them in the order our libraries reach them:
# Svg, ICU, the X libraries and QCoro came before libc, the C++ library and Qt Core, where most
# lookups end, so each of the 13,000 lookups at the run build's load walked some twenty libraries'
# tables first. Named ahead of everything, those five lead the search (1 ms less before main()).
# In the test configuration the project's thirty-odd libraries came first as well: every lookup
# into Qt or the C++ library of a test program or of the program under test walked some fifty
# tables (docs/performance.md). GCC's sanitizers load their runtime as a library that has to
# lead the list itself, so their builds keep the order as it is; clang links its runtime into the
# program. TARGET links Qt's widgets.
function(venkal_lead_needed_libraries target)
  if(NOT VENKAL_SANITIZE)
    set(condition "${VENKAL_OPTIMISED_CONFIGS}")
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(condition 1)
  else()
    return()
  endif()
  target_link_options(${target} PRIVATE "$<${condition}:LINKER:-l:libc.so.6;-lstdc++;$<TARGET_LINKER_FILE:Qt6::Core>;$<TARGET_LINKER_FILE:Qt6::Gui>;$<TARGET_LINKER_FILE:Qt6::Widgets>>")
endfunction()

# GLib's module loader asks in its pkg-config file that every program linking it export all its
# symbols (-Wl,--export-dynamic), for plug-ins that call back into the program. We load no such
# plug-in; exported, our 16,000 symbols would be searched first by every symbol lookup at load
# and their names (1.8 MB) kept resident. Call this on each imported pkg-config target that
# brings GLib's module loader with it.
function(venkal_drop_symbol_exports target)
  venkal_drop_interface_options(${target} INTERFACE_LINK_OPTIONS "--export-dynamic$")
endfunction()

# Removes the options of PROPERTY that match PATTERN from a target: what a pkg-config file asked of
# every user from its imported target, or what the whole build asked of a target that must not have it.
function(venkal_drop_interface_options target property pattern)
  get_target_property(options ${target} ${property})
  if(options)
    list(FILTER options EXCLUDE REGEX "${pattern}")
    set_target_properties(${target} PROPERTIES ${property} "${options}")
  endif()
endfunction()

# libpulse's pkg-config file asks its users to define _REENTRANT. glibc (features.h) treats it as
# asking for POSIX 1995, which g++'s own _GNU_SOURCE already exceeds, so it changes no code here;
# but a macro that differs from the shared precompiled header's (venkal_precompile_qt) makes the
# header unusable. Call this on each imported pkg-config target that brings it.
function(venkal_drop_reentrant_define target)
  venkal_drop_interface_options(${target} INTERFACE_COMPILE_OPTIONS "^-D_REENTRANT$")
endfunction()

# Two checks of the undefined group stay off: GCC guards every pointer and reference use with one
# call that tests both null and alignment, and at -O0 those calls were a third of a test batch's
# compile time (72 s with them, 51 s without) and a fifth of a cold build of the test
# configuration (docs/performance/build-and-test-cost.md). A null pointer read or written still
# stops the test: AddressSanitizer reports the fault with its stack. What goes unchecked is UB that
# does not fault (a member call on null that touches no field, a misaligned access, which x86
# performs).
if(VENKAL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined
    # clang 14's function-type check cannot lay out the coroutine frames of our QCoro code
    # ("Cannot represent a difference across sections"); GCC has no such check.
    $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=function>
    # clang instruments every function with a stack frame for the use-after-return check, which
    # runs only when ASAN_OPTIONS asks for it (detect_stack_use_after_return), and no test does:
    # the code it adds was compiled and never run, 3% of a batch's compile.
    $<$<CXX_COMPILER_ID:Clang>:-fsanitize-address-use-after-return=never>)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz configuration instruments every library for coverage, not only the fuzz targets'
# own files: the decoders the fuzzers feed live in the libraries, and without their edges
# libFuzzer mutates blind. Only the targets link the fuzzer's main (fuzz/CMakeLists.txt).
# clang 14's function-type check cannot lay out the coroutine frames of our QCoro code ("Cannot
# represent a difference across sections"), so that one check of the undefined group stays off.
if(VENKAL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# A unity build compiles each target's .cpp files in batches, one compiler run per batch: the
# shared headers are parsed and their templates instantiated and compiled once per batch instead
# of once per file. It pays for a cold build (CI, a new machine) and costs in an edit-compile
# loop, where one changed file recompiles its whole batch: the test configuration
# (cmake/test-config.cmake) turns it on; a developer's own build directory leaves it off.
# File-local names (anonymous namespaces, static functions) must therefore be unique within a
# target: name helpers after what they do in their file, not x/key/Fixture.
option(VENKAL_UNITY_BUILD "Compile each target's sources in batches (unity build)" OFF)
# The libraries' files a batch. Sixteen against eight took a quarter off the libraries of the
# test configuration (the app library's batches 179 to 141 s of CPU, 2026-12-30). Thirty-two
# parse the shared headers half as often again: the app library's first 64 files in two batches
# instead of four took 15% off clang's sanitizer compile and 11% off GCC's -O2 (2027-01-01; at
# -O2 most of a batch is its code generation, which batches do not share); one batch of the 64
# took 29% off clang's. The test configuration compiles each library as one batch (clang's parse
# dominates its batches: cmake/test-config.cmake). The run build of `scripts/venkal test` takes 64:
# GCC's -O2 gains less there (about a tenth), and a
# batch of 64 takes at most about 3 GB, two of which beside the tests and the code rules' parser
# fit a 2-core CI machine's 24 GiB about three times over. A developer's own unity build keeps
# sixteen, for a shorter recompile of one edited file. Each header stays compiled alone
# (VENKAL_CHECK_HEADERS).
set(VENKAL_LIBRARY_BATCH_SIZE 16 CACHE STRING "The libraries' files compiled together in one batch (with VENKAL_UNITY_BUILD)")
function(venkal_unity target batch_size)
  if(VENKAL_UNITY_BUILD)
    set_property(GLOBAL APPEND PROPERTY VENKAL_UNITY_TARGETS ${target})
    set_target_properties(${target} PROPERTIES VENKAL_UNITY_BATCH_SIZE ${batch_size})
    # GCC warns of a field whose type is in an anonymous namespace (Qt's logging macros inside a
    # coroutine frame) only when the type comes from an included file, which in a batch every
    # .cpp is; compiled alone it is the main file and the warning does not apply.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# The batches are written here rather than by CMake's UNITY_BUILD, whose batch files include
# each source by its absolute path, so that a batch's text does not depend on where the checkout
# lies (the compiler cache makes the checkout's paths on the command line relative, not those
# inside a file). These name each source relative to the project's root, which every target has
# on its include path, and are rewritten only when their list changes. Run once every target and source is known: at
# the end of the top-level directory. A source that asks to be compiled alone
# (SKIP_UNITY_BUILD_INCLUSION), is generated or lies outside the project stays on its own, as
# CMake's batches kept them; the rest are batched in the target's order, BATCH_SIZE at a time.
# venkal_project_files(OUT SOURCES SOURCE_DIR EXTENSION): the absolute paths of the SOURCES
# (relative to SOURCE_DIR) that end in .EXTENSION and lie inside the project, in their order.
function(venkal_project_files out sources source_dir extension)
  set(files)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.${extension}$" OR source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inside)
    if(inside)
      list(APPEND files "${path}")
    endif()
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

function(venkal_write_unity_batches)
  get_property(targets GLOBAL PROPERTY VENKAL_UNITY_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(batch_size ${target} VENKAL_UNITY_BATCH_SIZE)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    venkal_project_files(files "${sources}" "${source_dir}" cpp)
    set(members)
    foreach(path IN LISTS files)
      get_source_file_property(alone "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(generated "${path}" TARGET_DIRECTORY ${target} GENERATED)
      if(NOT alone AND NOT generated)
        list(APPEND members "${path}")
      endif()
    endforeach()
    # The meta-object code of the few headers that have no source of their own, which AUTOMOC
    # writes into the target's mocs_compilation.cpp, compiles in the target's last batch (where
    # those headers were already parsed) rather than as a unit of its own; for most targets the
    # file is empty, and each such unit loaded the precompiled header for nothing (about 0.14 s
    # with GCC's, 0.05 s with clang's). Named relative to the batch, which lies beside the
    # target's autogen folder.
    set(mocs "")
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc AND members)
      get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
      if(NOT autogen_dir)
        set(autogen_dir "${binary_dir}/${target}_autogen")
      endif()
      set(mocs_file "${autogen_dir}/mocs_compilation.cpp")
      cmake_path(RELATIVE_PATH mocs_file BASE_DIRECTORY "${binary_dir}/venkal_unity" OUTPUT_VARIABLE mocs_relative)
      set(mocs "#include \"${mocs_relative}\"\n")
      set_source_files_properties("${mocs_file}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
    set(batches)
    set(text "")
    set(count 0)
    list(LENGTH members remaining)
    foreach(path IN LISTS members)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR remaining "${remaining} - 1")
      if(remaining EQUAL 0)
        string(APPEND text "${mocs}")
      endif()
      if(count EQUAL batch_size OR remaining EQUAL 0)
        list(LENGTH batches index)
        set(batch "${binary_dir}/venkal_unity/${target}_${index}.cxx")
        file(CONFIGURE OUTPUT "${batch}" CONTENT "/* ${target}: sources compiled together */\n${text}" @ONLY)
        list(APPEND batches "${batch}")
        set(text "")
        set(count 0)
      endif()
    endforeach()
    if(members)
      set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        # The batches first in a static archive: a program takes the first member that defines
        # an inline function it uses, and a file left alone because it calls into a library the
        # program does not link must not be that member.
        set_property(TARGET ${target} PROPERTY SOURCES ${batches} ${sources})
      else()
        target_sources(${target} PRIVATE ${batches})
      endif()
    endif()
    if(VENKAL_CHECK_HEADERS)
      venkal_check_headers(${target} "${sources}" "${source_dir}" "${binary_dir}")
    endif()
  endforeach()
endfunction()

# A batch hides a missing include: a file compiles there if one before it in the batch included
# what it uses. Compiling every file alone finds that, at the price of parsing the shared headers
# once per file (the run build of `scripts/venkal test` did, about a third of its CPU). VENKAL_CHECK_HEADERS finds the same for the headers, each compiled alone
# as a file that includes only it, with the target's own flags, warnings and precompiled header:
# a header that leans on what its includer happened to include first fails there. What the
# batches leave unproven is a source file's own use of a name that only an earlier file of its
# batch included (each source includes its own header first, and that header is proven whole).
# The check's files compile to empty objects; they hold no code and the linker drops them.
# The test configuration compiles them (clang, whose precompiled header loads only what a file
# uses: a header alone costs about 0.29 s of CPU there against GCC's 0.41 s, most of GCC's the
# loading of its 130 MB header); GCC compiles every header with the sources that include it.
option(VENKAL_CHECK_HEADERS "Compile each header of the project's libraries alone (with VENKAL_UNITY_BUILD)" OFF)
# What the batches leave unproven, a source's own use of what only an earlier file of its batch
# included (or a `using` or a file-local name of that file: the batch's anonymous namespace is
# one), scripts/check-includes finds by parsing each batched source alone with its batch's
# command. A header that a source of its target includes first is parsed there right after the
# precompiled header, as its own file here would compile it: with this option (the test
# configuration, whose build that script reads) such a header gets no file of its own. Of the
# 1,273 headers' files, 999 were such a source's first include (2027-01-03).
option(VENKAL_SOURCES_PARSED_ALONE "scripts/check-includes parses each batched source alone and proves the headers sources include first" OFF)
# A header whose first include (after #pragma once, blank lines and line comments) is another
# header of the same target proves that one too: the compiler reads the included header first,
# after the precompiled header and nothing else, exactly as in a file of its own, with the same
# flags. Such a header gets no file of its own: a fifth of the headers (310 of 1,551), a seventh
# of the check's CPU (2027-01-01). Only what is parsed after it (the includer's own text) could
# change its verdict, and only at the end of the file: a template it instantiates could find a
# function by argument-dependent lookup that only its includer declares further down. An include
# of its includer's that comes before it cannot: there is none. A cycle of first includes would
# prove none of its headers, so its first header keeps its file.
# venkal_first_include(OUT PATH): the project-relative name of PATH's first include when it is
# written as #include "name" and nothing but #pragma once, blank lines and // comments come
# before it; empty otherwise (a block comment, a condition, an angle include: not read further).
function(venkal_first_include out path)
  set(${out} "" PARENT_SCOPE)
  file(STRINGS "${path}" lines LIMIT_COUNT 40)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*$" OR line MATCHES "^[ \t]*//" OR line MATCHES "^[ \t]*#[ \t]*pragma[ \t]+once[ \t]*$")
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"[ \t]*(//.*)?$")
      set(name "${CMAKE_MATCH_1}")
      # A quoted include is looked for beside its includer first: a name found there is not
      # the project-relative header of that name.
      cmake_path(GET path PARENT_PATH folder)
      if(NOT EXISTS "${folder}/${name}" OR "${folder}" STREQUAL "${PROJECT_SOURCE_DIR}")
        set(${out} "${name}" PARENT_SCOPE)
      endif()
    endif()
    return()
  endforeach()
endfunction()

function(venkal_check_headers target sources source_dir binary_dir)
  venkal_project_files(headers "${sources}" "${source_dir}" h)
  set(relatives)
  foreach(path IN LISTS headers)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
    list(APPEND relatives "${relative}")
  endforeach()
  # Each header's first include when that is a header of this target (FIRST_<header>), and the
  # headers that are one (proven by their includer's file).
  set(firsts)
  foreach(path relative IN ZIP_LISTS headers relatives)
    venkal_first_include(first "${path}")
    if(first AND NOT first STREQUAL relative AND first IN_LIST relatives)
      set("FIRST_${relative}" "${first}")
      list(APPEND firsts "${first}")
    endif()
  endforeach()
  # The headers a source of this target includes first: parsed alone by scripts/check-includes
  # (VENKAL_SOURCES_PARSED_ALONE), which proves them as their own files would.
  set(by_sources)
  if(VENKAL_SOURCES_PARSED_ALONE)
    venkal_project_files(own_sources "${sources}" "${source_dir}" cpp)
    foreach(path IN LISTS own_sources)
      # Not what a tool generated into the build folder (which may lie inside the checkout).
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
      if(generated OR NOT EXISTS "${path}")
        continue()
      endif()
      venkal_first_include(first "${path}")
      if(first AND first IN_LIST relatives)
        list(APPEND by_sources "${first}")
      endif()
    endforeach()
  endif()
  set(alone)
  foreach(relative IN LISTS relatives)
    if(NOT relative IN_LIST firsts AND NOT relative IN_LIST by_sources)
      list(APPEND alone "${relative}")
    endif()
  endforeach()
  # The headers proven: those compiled alone or by a source and, from each, the chain of first
  # includes. What a cycle leaves unproven gets a file of its own, one header at a time.
  while(TRUE)
    set(proven)
    foreach(relative IN LISTS alone by_sources)
      while(relative AND NOT relative IN_LIST proven)
        list(APPEND proven "${relative}")
        set(relative "${FIRST_${relative}}")
      endwhile()
    endforeach()
    set(unproven ${relatives})
    if(proven)
      list(REMOVE_ITEM unproven ${proven})
    endif()
    if(NOT unproven)
      break()
    endif()
    list(GET unproven 0 first_unproven)
    list(APPEND alone "${first_unproven}")
  endwhile()
  set(checks)
  foreach(relative IN LISTS alone)
    set(check "${binary_dir}/venkal_headers/${relative}.cpp")
    file(CONFIGURE OUTPUT "${check}" CONTENT "#include \"${relative}\"\n" @ONLY)
    list(APPEND checks "${check}")
  endforeach()
  if(checks)
    set_source_files_properties(${checks} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOMOC ON SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE ${checks})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL venkal_write_unity_batches)

# Warnings as errors on our own code only; Qt and the other packages are included as
# system headers by their imported targets.
function(venkal_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers
    # GCC 12's flow analysis at -O2 reports the moves of std::variant alternatives and of Qt's
    # shared data (QArrayDataPointer) as "maybe uninitialized" where every path initialises
    # them: the run build printed about 200 such warnings, every one inside ConnectorFailure's
    # variant or Qt's and the standard library's headers, and a first build read as faulty.
    # The definite check (-Wuninitialized) stays on and fatal. The test configuration compiles
    # at -O0, where GCC never ran this analysis. clang (the fuzz configuration) has no such
    # warning and refuses the unknown option.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endfunction()

# The test configuration links the project's libraries as shared objects: linked statically, each
# of its hundred-odd test, benchmark and tool programs carried its own copy of the program under
# the sanitizers (150-1,000 MB apiece, 55 GB in all), which filled the disk of a fresh machine
# before the tests ran; linked to shared ones they carry their own code and each library is on
# disk once. The run build keeps static libraries: one program, laid out for its start-up.
option(VENKAL_SHARED_LIBRARIES "Link the project's libraries as shared objects (test configuration)" OFF)
if(VENKAL_SHARED_LIBRARIES)
  set(VENKAL_LIBRARY_KIND SHARED)
  # A library's calls into its own functions bind to them at the link, as they do in the run
  # build's one program. Left to the loader, each such call (and each of its virtual functions in
  # its tables) was a lookup through every library of the process at its first use: 132,000 for
  # one start of the program under test instead of 30,000 (LD_DEBUG=statistics), a twelfth of
  # a test's CPU (docs/performance.md). The project's own functions are defined once and nothing
  # replaces one from outside: only an inline function, emitted by each library that uses it,
  # has an address of its own in each, and no code compares those.
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:-Bsymbolic-functions>")
  # The few static libraries left (the platform's fakes, the test support) link into them.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
else()
  set(VENKAL_LIBRARY_KIND STATIC)
endif()

# One library per top-level folder. The sources are the files the patterns name (by
# default the folder's own), so adding a file pair needs no build edit; CONFIGURE_DEPENDS re-globs
# on every build. EXCLUDE names subfolders that belong to a module of their own (content-actions/readers).
function(venkal_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES_GLOB;EXCLUDE" ${ARGN})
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
  foreach(folder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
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
  add_library(${name} ${VENKAL_LIBRARY_KIND} ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  venkal_warnings(${name})
  venkal_unity(${name} ${VENKAL_LIBRARY_BATCH_SIZE})
  # A precompiled header costs about as much as compiling three files: not worth it below.
  list(LENGTH compiled count)
  if(count GREATER_EQUAL 3)
    venkal_precompile_qt(${name})
  endif()
endfunction()

# Qt's headers are large and included everywhere: precompile the common ones instead of parsing
# them in every translation unit. One precompiled header serves all libraries and one all test
# programs (the two are compiled position-independent differently): each is made by a host
# target of one empty file and reused by the others, whose flags match it. Made per target, the
# test configuration compiled sixty of them, 570 s of CPU of a cold build. A consumer whose
# flags or macros made it unusable would stop at -Winvalid-pch, an error under -Werror.
# venkal_precompile_qt(TARGET [QT_ONLY]): QT_ONLY gives a program the libraries' header instead of
# the test programs': a tool or a helper that does not link the test support library lacks the
# macros of GoogleTest and QtTest that the test programs' header was made with. A program's code is
# position-independent as a library's (Qt asks every user for -fPIC, after CMake's -fPIE), and a
# user may define more macros than the header's own, so the libraries' header serves it as it is.
function(venkal_precompile_qt target)
  cmake_parse_arguments(ARG "QT_ONLY" "" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" AND NOT ARG_QT_ONLY)
    set(host venkal_precompiled_programs)
  else()
    set(host venkal_precompiled_libraries)
  endif()
  if(NOT TARGET ${host})
    # An object library for the libraries' one: a shared library would define its export macro,
    # which the header's users do not.
    if(host STREQUAL "venkal_precompiled_programs")
      add_executable(${host} "${PROJECT_SOURCE_DIR}/cmake/precompiled_headers_host.cpp")
    else()
      add_library(${host} OBJECT "${PROJECT_SOURCE_DIR}/cmake/precompiled_headers_host.cpp")
    endif()
    # -Wpedantic changes which feature macros the compiler defines: the users' warnings, too.
    venkal_warnings(${host})
    # clang stamps a header's time into its precompiled form, and the compiler cache cannot
    # reuse what was compiled against a stamped one.
    target_compile_options(${host} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
    set(shared_headers
      <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QVariant>
      <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QDateTime>
      <QtCore/QHash> <QtCore/QList> <QtCore/QUrl> <QtCore/QUuid>
      <memory> <optional> <functional> <string> <vector> <mutex>)
    if(host STREQUAL "venkal_precompiled_programs")
      # Only the test programs and the tools and helpers that link the test support library use
      # this one, and every test program links it, so its header can hold what nearly all of them parse: GoogleTest, QtTest and
      # the widgets. A header's macros must be defined alike in its users (clang refuses one
      # whose macros a user lacks): it links no more than the support library gives them all.
      # The test programs never were a proof that a file compiles alone (they are batched),
      # so a larger header costs no proof; it took 5-20% off each test batch.
      target_link_libraries(${host} PRIVATE GTest::gtest Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test)
      list(APPEND shared_headers
        <gtest/gtest.h> <QtTest/QTest> <QtTest/QSignalSpy> <QtCore/QTemporaryDir> <QtCore/QFile>
        <QtCore/QDir> <QtCore/QFileInfo> <QtCore/QTimeZone> <QtCore/QCoreApplication>
        <QtCore/QProcess> <QtCore/QTimer> <QtCore/QElapsedTimer> <QtCore/QRegularExpression>
        <QtGui/QImage> <QtGui/QGuiApplication> <QtGui/QWindow> <QtWidgets/QApplication>
        <QtWidgets/QWidget> <QtWidgets/QAbstractButton> <QtWidgets/QLabel>
        <QtWidgets/QLineEdit> <QtWidgets/QPushButton> <QtNetwork/QNetworkAccessManager>
        <algorithm> <atomic> <chrono> <cmath> <limits> <thread>)
    else()
      target_link_libraries(${host} PRIVATE Qt6::Core)
    endif()
    target_precompile_headers(${host} PRIVATE ${shared_headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()
