# Each fuzz target built with the plain compiler over a main that runs each file of its corpus
# through it once (fuzz/replay/replay_main.cpp): `make test` replays fuzz/corpus/<name>, the
# committed seeds and the inputs kept from fuzzing. libFuzzer's data provider is a header of its
# own, kept here as LLVM ships it for the compilers that have none.
file(GLOB REPLAYED_TARGETS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
foreach(source ${REPLAYED_TARGETS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(replay_${name} ${source} ${CMAKE_CURRENT_LIST_DIR}/replay/replay_main.cpp)
  target_include_directories(replay_${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/replay)
  target_link_libraries(replay_${name} PRIVATE tindre_core tindre_fakes)
  add_test(NAME fuzz_corpus_${name}
           COMMAND replay_${name} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
  set_tests_properties(fuzz_corpus_${name} PROPERTIES TIMEOUT 120)
endforeach()
