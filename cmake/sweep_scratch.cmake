# Run after every test of a CTest run: ends the processes the run's tests started and left running,
# removes the scratch folders on the build's list that are still there, and fails if it found any
# of either, since a test that ends, passed or failed, ends its processes and removes its folders.
# What is left was left by a test that crashed, was killed at its timeout, or forgot it.
# Each line of the list is "<process id> <folder>"; a folder whose maker still runs (a run of this
# build's tests going on at the same time) is not a leftover. Each process a test starts carries
# TINDRE_TEST_PROCESS=<test process id> <list> in its environment (tests/support/test_processes.h);
# one whose test process still runs is not a leftover either.
#   cmake -DREGISTRY=<build>/scratch-folders.list -P sweep_scratch.cmake
if(NOT REGISTRY)
  message(FATAL_ERROR "REGISTRY not given")
endif()

# Every process's environment at once; those that end meanwhile are simply not read.
execute_process(
  COMMAND sh -c "grep -a -z -H '^TINDRE_TEST_PROCESS=' /proc/[0-9]*/environ 2>/dev/null | tr '\\000' '\\n'"
  OUTPUT_VARIABLE marks)
string(REPLACE "\n" ";" marks "${marks}")
set(left_processes "")
foreach(line IN LISTS marks)
  if(NOT line MATCHES "^/proc/([0-9]+)/environ:TINDRE_TEST_PROCESS=([0-9]+) (.+)$")
    continue()
  endif()
  set(process "${CMAKE_MATCH_1}")
  set(owner "${CMAKE_MATCH_2}")
  if(NOT CMAKE_MATCH_3 STREQUAL REGISTRY OR EXISTS "/proc/${owner}")
    continue()
  endif()
  execute_process(COMMAND sh -c "tr '\\000' ' ' < /proc/${process}/cmdline" OUTPUT_VARIABLE command
                  ERROR_QUIET)
  execute_process(COMMAND kill -KILL ${process} OUTPUT_QUIET ERROR_QUIET)
  list(APPEND left_processes "${process} ${command}")
endforeach()

set(left "")
set(count 0)
if(EXISTS "${REGISTRY}")
  file(STRINGS "${REGISTRY}" made)
  file(REMOVE "${REGISTRY}")
  list(LENGTH made count)
  foreach(line IN LISTS made)
    if(NOT line MATCHES "^([0-9]+) (.+)$")
      continue()
    endif()
    set(maker "${CMAKE_MATCH_1}")
    set(folder "${CMAKE_MATCH_2}")
    if(NOT maker EQUAL 0 AND EXISTS "/proc/${maker}")
      continue()
    endif()
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      list(APPEND left "${folder}")
      # A test may have left folders without write or search permission; links are not followed.
      execute_process(COMMAND chmod -R u+rwx "${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endforeach()
endif()

set(problems "")
if(left_processes)
  string(REPLACE ";" "\n  " listed "${left_processes}")
  string(APPEND problems "processes left running (now killed):\n  ${listed}\n")
endif()
if(left)
  string(REPLACE ";" "\n  " listed "${left}")
  string(APPEND problems "scratch folders left behind (now removed):\n  ${listed}\n")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "no process left running; all ${count} scratch folders were removed by their tests")
