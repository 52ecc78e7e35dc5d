# examples/sample.rom: a generated image for `make run` and the README's first session.
add_executable(make_sample_rom tools/make_sample_rom.cpp)
# Made in the build folder and copied only when it differs, so that another build of the same
# source (a test's plain build, say) never rewrites the file while something reads it.
set(TINDRE_SAMPLE_ROM ${CMAKE_SOURCE_DIR}/examples/sample.rom)
set(TINDRE_BUILT_SAMPLE_ROM ${CMAKE_BINARY_DIR}/sample.rom)
add_custom_command(
  OUTPUT ${TINDRE_SAMPLE_ROM}
  COMMAND make_sample_rom ${TINDRE_BUILT_SAMPLE_ROM}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TINDRE_BUILT_SAMPLE_ROM} ${TINDRE_SAMPLE_ROM}
  DEPENDS make_sample_rom
  COMMENT "Generating examples/sample.rom")
add_custom_target(sample_rom ALL DEPENDS ${TINDRE_SAMPLE_ROM})
