# Copies FROM to TO only where TO is missing, never over it; the copy appears whole, under its
# name at once, so that nothing reads half of it.
#   cmake -DFROM=<file> -DTO=<file> -P copy_if_missing.cmake
if(EXISTS "${TO}")
  return()
endif()
string(RANDOM LENGTH 8 part)
execute_process(COMMAND ${CMAKE_COMMAND} -E copy "${FROM}" "${TO}.${part}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot copy ${FROM} to ${TO}")
endif()
file(RENAME "${TO}.${part}" "${TO}")
