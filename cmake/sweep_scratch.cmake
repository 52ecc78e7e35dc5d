# Run after every test of a CTest run: removes the scratch folders on the build's list that are
# still there and fails if it found any, since a test that ends, passed or failed, removes its own.
# What is left was left by a test that crashed, was killed at its timeout, or forgot its folder.
# Each line is "<process id> <folder>"; a folder whose maker still runs (a run of this build's
# tests going on at the same time) is not a leftover.
#   cmake -DREGISTRY=<build>/scratch-folders.list -P sweep_scratch.cmake
if(NOT REGISTRY)
  message(FATAL_ERROR "REGISTRY not given")
endif()
if(NOT EXISTS "${REGISTRY}")
  message(STATUS "no scratch folder was made")
  return()
endif()
file(STRINGS "${REGISTRY}" made)
file(REMOVE "${REGISTRY}")
set(left "")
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
list(LENGTH made count)
if(NOT left)
  message(STATUS "all ${count} scratch folders were removed by their tests")
  return()
endif()
string(REPLACE ";" "\n  " listed "${left}")
message(FATAL_ERROR "scratch folders left behind (now removed):\n  ${listed}")
