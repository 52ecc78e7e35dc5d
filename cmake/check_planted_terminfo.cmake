# A terminal database of the developer's own does not reach the tests: an xterm-256color entry
# that cannot address the cursor, planted in ~/.terminfo, in TERMINFO and in TERMINFO_DIRS, would
# put every full-screen run into line mode and change what the library reads, had the suites'
# main not set them aside (tests/support/test_main.cpp).
#   cmake -DREGISTRY=<list of scratch folders> -DSUITES="<suite> <arguments>|..."
#         -P check_planted_terminfo.cmake
if(NOT REGISTRY OR NOT SUITES)
  message(FATAL_ERROR "REGISTRY and SUITES must be given")
endif()

execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${scratch}")
  message(FATAL_ERROR "no scratch folder")
endif()
file(APPEND "${REGISTRY}" "0 ${scratch}\n")

file(WRITE "${scratch}/entry.ti"
     "xterm-256color|planted entry without cursor addressing,\n\tam, cols#80, lines#24,\n")
# tic writes to the caller's own ~/.terminfo when the folder given does not exist: each is made
# first, and tic itself runs with the scratch HOME.
foreach(place home/.terminfo terminfo dirs)
  file(MAKE_DIRECTORY "${scratch}/${place}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "HOME=${scratch}/home"
                          tic -x -o "${scratch}/${place}" "${scratch}/entry.ti"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${scratch}")
    message(FATAL_ERROR "tic failed: ${out}")
  endif()
endforeach()

string(REPLACE "|" ";" suites "${SUITES}")
set(failed "")
foreach(suite ${suites})
  separate_arguments(command UNIX_COMMAND "${suite}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "HOME=${scratch}/home" "TERMINFO=${scratch}/terminfo"
            "TERMINFO_DIRS=${scratch}/dirs" ${command}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(APPEND failed "${suite} (${status}):\n${out}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${scratch}")
if(failed)
  message(FATAL_ERROR "with the developer's own terminfo planted:\n${failed}")
endif()
