# Runs the probe (PROBE) once a case and fails unless each breach ends it with status 1 and its
# message, and a run with no breach with 0, under the flags every row of the figures' table uses.
set(table_flags --benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
set(failures "")

# probe_case(<name> <case filter> <breached repetitions or "none"> <expected status> <flags>...)
function(probe_case name filter breach expected)
  set(environment "")
  if(NOT breach STREQUAL "none")
    set(environment "VENKAL_PROBE_BREACH=${breach}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${environment} ${PROBE} "--benchmark_filter=^${filter}(/.*)?$" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said FALSE)
  if("${out}${err}" MATCHES "planted: ")
    set(said TRUE)
  endif()
  if(NOT status STREQUAL "${expected}" OR (expected STREQUAL "1" AND NOT said) OR (expected STREQUAL "0" AND said))
    set(failures "${failures}\n${name}: status ${status} (wanted ${expected}), message shown: ${said}\n${out}${err}" PARENT_SCOPE)
  endif()
endfunction()

probe_case("one middle repetition of five, aggregates only" BM_BoundCheckedAfterTheLoop 3 1 ${table_flags})
probe_case("the first repetition of five, aggregates only" BM_BoundCheckedAfterTheLoop 1 1 ${table_flags})
probe_case("the last two of five, aggregates only" BM_BoundCheckedAfterTheLoop 4,5 1 ${table_flags})
probe_case("every repetition, aggregates only" BM_BoundCheckedAfterTheLoop all 1 ${table_flags})
probe_case("the first repetition of five, every run shown" BM_BoundCheckedAfterTheLoop 1 1 --benchmark_repetitions=5)
probe_case("a single run" BM_BoundCheckedAfterTheLoop 1 1)
probe_case("inside the loop, the first repetition, aggregates only" BM_StepThatNeverHappens 1 1 ${table_flags})
probe_case("no breach, aggregates only" BM_BoundCheckedAfterTheLoop none 0 ${table_flags})

if(failures)
  message(FATAL_ERROR "A breached bound did not end the benchmark with a failing status and its message:${failures}")
endif()
