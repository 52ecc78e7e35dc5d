# examples/sample.rom: a generated image for `make run` and the README's first session.
add_executable(make_sample_rom tools/make_sample_rom.cpp)
set(TINDRE_SAMPLE_ROM ${CMAKE_SOURCE_DIR}/examples/sample.rom)
add_custom_command(
  OUTPUT ${TINDRE_SAMPLE_ROM}
  COMMAND make_sample_rom ${TINDRE_SAMPLE_ROM}
  DEPENDS make_sample_rom
  COMMENT "Generating examples/sample.rom")
add_custom_target(sample_rom ALL DEPENDS ${TINDRE_SAMPLE_ROM})
