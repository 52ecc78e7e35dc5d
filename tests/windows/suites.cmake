# The suites of the Windows build. GoogleTest is built from Debian's source package for the
# target, statically like the tool.
set(TINDRE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${TINDRE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(TESTS ${CMAKE_CURRENT_SOURCE_DIR})

# Each suite is one test under wine: listing every case would start wine once per case.
function(tindre_windows_executable suite)
  add_executable(${suite}_tests ${ARGN})
  target_link_libraries(${suite}_tests PRIVATE tindre_fakes gtest_main)
  target_compile_definitions(${suite}_tests PRIVATE TINDRE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                    TINDRE_VERSION="${PROJECT_VERSION}")
endfunction()
function(tindre_windows_suite suite)
  tindre_windows_executable(${suite} ${ARGN})
  add_test(NAME ${suite} COMMAND ${suite}_tests)
  set_tests_properties(${suite} PROPERTIES TIMEOUT 300)
endfunction()

# The portable suites: each folder's tests but those under its posix/.
file(GLOB suite_dirs LIST_DIRECTORIES true ${TESTS}/*)
foreach(dir ${suite_dirs})
  get_filename_component(suite ${dir} NAME)
  if(NOT IS_DIRECTORY ${dir} OR suite STREQUAL "support" OR suite STREQUAL "windows")
    continue()
  endif()
  file(GLOB suite_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(suite_sources)
    tindre_windows_suite(${suite} ${suite_sources})
  endif()
endforeach()

file(GLOB windows_sources CONFIGURE_DEPENDS ${TESTS}/windows/*.cpp)
tindre_windows_suite(windows ${windows_sources})

# Tests that need a console: wine gives a process one when it runs in a terminal, so the suite runs
# in a pseudo-terminal of its own (CI has none). Nothing types into it, and its input never ends:
# at the end of its input `script` would type the end-of-file character, which a terminal in raw
# mode has as code 0, and that would reach the console as a key.
file(GLOB in_console_sources CONFIGURE_DEPENDS ${TESTS}/windows/in_console/*.cpp)
tindre_windows_executable(windows_console ${in_console_sources})
# The suite also writes its report to a file (wine's drive Z: is the root), read afterwards: a
# suite that ended before it finished (a break reaching the whole console, say) writes none.
set(in_console_report ${CMAKE_CURRENT_BINARY_DIR}/windows_console_report.xml)
add_test(NAME windows_console
         COMMAND bash -c "rm -f '${in_console_report}'; \
exec 3< <(exec sleep 600 >/dev/null 2>&1); quiet=$!; \
script -qec '${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:windows_console_tests> \
--gtest_output=xml:Z:${in_console_report}' /dev/null <&3; \
status=$?; kill $quiet; [ $status = 0 ] || exit $status; \
grep -q '<testsuites tests=\"[1-9][0-9]*\" failures=\"0\" disabled=\"0\" errors=\"0\"' \
'${in_console_report}' || { echo 'the suite did not finish with every test passed'; exit 1; }")
set_tests_properties(windows_console PROPERTIES TIMEOUT 300)

# Whole redirected sessions, compared byte for byte with the POSIX build's.
set(TINDRE_POSIX_BINARY "" CACHE FILEPATH "The POSIX build's tindre, for the session comparison")
# The POSIX build's folder also gives the sample image and sprite the sessions use.
if(TINDRE_POSIX_BINARY)
  get_filename_component(posix_build ${TINDRE_POSIX_BINARY} DIRECTORY)
  add_test(NAME redirected_sessions
           COMMAND bash ${TESTS}/windows/compare_sessions.sh $<TARGET_FILE:tindre>
                   ${TINDRE_POSIX_BINARY} ${posix_build}/sample.rom ${posix_build}/sprite.png)
  set_tests_properties(redirected_sessions PROPERTIES TIMEOUT 300
                       ENVIRONMENT "WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

# The undo line run by cmd, at its prompt and from a batch file.
add_test(NAME undo_line_in_cmd
         COMMAND bash ${TESTS}/windows/undo_in_cmd.sh $<TARGET_FILE:tindre>)
set_tests_properties(undo_line_in_cmd PROPERTIES TIMEOUT 300
                     ENVIRONMENT "WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")

# A device's wait with standard input redirected, ended by the input's break byte or its end.
add_test(NAME device_waits_redirected
         COMMAND bash ${TESTS}/windows/device_waits.sh $<TARGET_FILE:tindre>)
set_tests_properties(device_waits_redirected PROPERTIES TIMEOUT 300
                     ENVIRONMENT "WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")

# One session in wine's console on a pseudo-terminal, typed at: a program of the POSIX build.
set(TINDRE_WINE_TERMINAL_TESTS "" CACHE FILEPATH "The POSIX build's wine_terminal_tests")
if(TINDRE_WINE_TERMINAL_TESTS)
  add_test(NAME terminal_session COMMAND ${TINDRE_WINE_TERMINAL_TESTS})
  set_tests_properties(terminal_session PROPERTIES TIMEOUT 300
                       ENVIRONMENT "WINE=${CMAKE_CROSSCOMPILING_EMULATOR};TINDRE_WINDOWS_EXE=$<TARGET_FILE:tindre>")
endif()

# The .exe declares its manifest and version, and ships without debug information (kept beside
# it) or a symbol table.
add_test(NAME release_exe_declarations
         COMMAND bash ${TESTS}/windows/exe_declarations.sh $<TARGET_FILE:tindre>
                 ${CMAKE_RC_COMPILER} ${CMAKE_OBJDUMP})
set_tests_properties(release_exe_declarations PROPERTIES TIMEOUT 300
                     ENVIRONMENT "WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")
