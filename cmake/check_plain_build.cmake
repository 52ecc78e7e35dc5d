# The build as someone without the test packages meets it: a plain configure and build make the
# tool without looking for GoogleTest or libvterm, `make install PREFIX=...` puts the stripped
# binary, the manual page and the shell completion under the prefix, and `make uninstall` takes
# exactly those away again (with DESTDIR too), leaving others' files beside them.
#   cmake -DSOURCE=<source folder> -DREGISTRY=<list of scratch folders> -P check_plain_build.cmake
if(NOT SOURCE OR NOT REGISTRY)
  message(FATAL_ERROR "SOURCE and REGISTRY must be given")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    if(scratch)
      file(REMOVE_RECURSE "${scratch}")
    endif()
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
  endif()
endfunction()

# A folder of its own (mkdtemp through mktemp), noted for the sweep: in TMPDIR where a folder can be
# made there, else in /tmp, as the tests' scratch folders are.
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${scratch}")
  execute_process(COMMAND mktemp -d -p /tmp OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${scratch}")
  message(FATAL_ERROR "no scratch folder")
endif()
# The sweep runs after this test has ended, so no process id is needed to tell it is done.
file(APPEND "${REGISTRY}" "0 ${scratch}\n")
set(build "${scratch}/build")
set(prefix "${scratch}/prefix")
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)

# A make run under `make test` must not join the outer make's job server; what it makes for itself
# (mktemp) goes into the scratch folder, whatever TMPDIR says.
file(MAKE_DIRECTORY "${scratch}/tmp")
set(clean_env ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
              --unset=NO87 "TMPDIR=${scratch}/tmp")

run(${clean_env} ${CMAKE_COMMAND} -S "${SOURCE}" -B "${build}")
file(READ "${build}/CMakeCache.txt" cache)
foreach(unwanted "TINDRE_TESTS:BOOL=ON" "GTest_DIR" "VTERM_")
  string(FIND "${cache}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    file(REMOVE_RECURSE "${scratch}")
    message(FATAL_ERROR "a plain configure asked for the tests' packages: ${unwanted}")
  endif()
endforeach()
run(${clean_env} ${CMAKE_COMMAND} --build "${build}" --parallel ${jobs})

# The same build folder, so nothing is built twice: the build type the plain configure chose.
run(${clean_env} make -C "${SOURCE}" install "BUILD=${build}" "PREFIX=${prefix}" BUILDTYPE=
    "JOBS=${jobs}")

set(installed bin/tindre share/man/man1/tindre.1 share/bash-completion/completions/tindre
              share/zsh/site-functions/_tindre)
set(problems "")
foreach(file ${installed})
  if(NOT EXISTS "${prefix}/${file}")
    list(APPEND problems "no ${prefix}/${file}")
  endif()
endforeach()
file(GLOB_RECURSE put RELATIVE "${prefix}" "${prefix}/*")
list(SORT put)
set(expected ${installed})
list(SORT expected)
if(NOT put STREQUAL expected)
  list(APPEND problems "install put ${put}, not ${expected}")
endif()
if(NOT problems)
  # The built binary has a symbol table and the installed one has none: it was stripped.
  execute_process(COMMAND readelf -S "${build}/tindre" OUTPUT_VARIABLE built_sections)
  execute_process(COMMAND readelf -S "${prefix}/bin/tindre" OUTPUT_VARIABLE installed_sections)
  string(FIND "${built_sections}" ".symtab" built_symbols)
  string(FIND "${installed_sections}" ".symtab" installed_symbols)
  if(built_symbols EQUAL -1)
    list(APPEND problems "the built binary has no symbol table to strip: cannot tell")
  elseif(NOT installed_symbols EQUAL -1)
    list(APPEND problems "the installed binary is not stripped")
  endif()
  # And it runs: with no input it asks for the file name and ends at once.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=NO87 "${prefix}/bin/tindre"
                  INPUT_FILE /dev/null OUTPUT_VARIABLE transcript RESULT_VARIABLE status)
  string(FIND "${transcript}" "file name?:" asked)
  if(asked EQUAL -1)
    list(APPEND problems "the installed tool did not ask for a file name (${status}): ${transcript}")
  endif()
endif()

# Uninstall beside files of others in the same folders, then once more into a DESTDIR: what
# remains is exactly what was there before install.
set(others bin/other-tool share/man/man1/other-tool.1 share/zsh/site-functions/_other-tool)
foreach(file ${others})
  file(WRITE "${prefix}/${file}" "another package's\n")
endforeach()
run(${clean_env} make -C "${SOURCE}" uninstall "BUILD=${build}" "PREFIX=${prefix}" BUILDTYPE=
    "JOBS=${jobs}")
set(stage "${scratch}/stage")
run(${clean_env} make -C "${SOURCE}" install "BUILD=${build}" "DESTDIR=${stage}"
    PREFIX=/usr/local BUILDTYPE= "JOBS=${jobs}")
file(GLOB_RECURSE staged RELATIVE "${stage}/usr/local" "${stage}/usr/local/*")
list(SORT staged)
if(NOT staged STREQUAL expected)
  list(APPEND problems "install with DESTDIR put ${staged}, not ${expected}")
endif()
run(${clean_env} make -C "${SOURCE}" uninstall "BUILD=${build}" "DESTDIR=${stage}"
    PREFIX=/usr/local BUILDTYPE= "JOBS=${jobs}")
file(GLOB_RECURSE left RELATIVE "${prefix}" "${prefix}/*")
file(GLOB_RECURSE left_staged RELATIVE "${stage}" "${stage}/*")
list(SORT left)
list(SORT others)
if(NOT left STREQUAL others)
  list(APPEND problems "uninstall left ${left}, not ${others}")
endif()
if(left_staged)
  list(APPEND problems "uninstall with DESTDIR left ${left_staged}")
endif()

file(REMOVE_RECURSE "${scratch}")
if(problems)
  string(REPLACE ";" "\n  " listed "${problems}")
  message(FATAL_ERROR "${listed}")
endif()
message(STATUS "plain build, install and uninstall: ok")
