# JSON through nlohmann/json, header-only. A native build takes the package's CMake target. A
# cross build finds the same headers on the build machine: the package is architecture-free, and
# its folder is linked alone into the build tree so that the host's other headers stay out of the
# target's include path.
add_library(tindre_nlohmann_json INTERFACE)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.9 REQUIRED)
  target_link_libraries(tindre_nlohmann_json INTERFACE nlohmann_json::nlohmann_json)
  return()
endif()
find_path(TINDRE_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH
          PATHS /usr/include /usr/local/include)
if(NOT TINDRE_NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian: nlohmann-json3-dev)")
endif()
set(TINDRE_NLOHMANN_JSON_TREE ${CMAKE_BINARY_DIR}/nlohmann-json-include)
file(MAKE_DIRECTORY ${TINDRE_NLOHMANN_JSON_TREE})
file(CREATE_LINK ${TINDRE_NLOHMANN_JSON_INCLUDE}/nlohmann ${TINDRE_NLOHMANN_JSON_TREE}/nlohmann
     SYMBOLIC)
target_include_directories(tindre_nlohmann_json SYSTEM INTERFACE ${TINDRE_NLOHMANN_JSON_TREE})
