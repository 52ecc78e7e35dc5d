# examples/sample.rom: a generated image for `make run` and the README's first session.
add_executable(make_sample_rom tools/make_sample_rom.cpp)
# The build's own copy, which nothing edits: the tests read it.
set(TINDRE_SAMPLE_ROM ${CMAKE_SOURCE_DIR}/examples/sample.rom)
set(TINDRE_BUILT_SAMPLE_ROM ${CMAKE_BINARY_DIR}/sample.rom)
add_custom_command(
  OUTPUT ${TINDRE_BUILT_SAMPLE_ROM}
  COMMAND make_sample_rom ${TINDRE_BUILT_SAMPLE_ROM}
  DEPENDS make_sample_rom
  COMMENT "Generating sample.rom")
# examples/sample.rom is the user's to edit (the README's first session does): it is made from the
# build's copy where it is missing and never written over, so that no build of this source (a
# test's plain build included) undoes an edit. Deleting it has the next build make it anew.
add_custom_target(sample_rom ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${TINDRE_BUILT_SAMPLE_ROM} -DTO=${TINDRE_SAMPLE_ROM}
          -P ${CMAKE_SOURCE_DIR}/cmake/copy_if_missing.cmake
  DEPENDS ${TINDRE_BUILT_SAMPLE_ROM}
  VERBATIM)

# examples/sprite.png: the sample sprite, made from its text in the same way (and copied where
# missing, so that a picture the user drew over it stays).
add_executable(make_sample_sprite tools/make_sample_sprite.cpp)
target_link_libraries(make_sample_sprite PRIVATE tindre_core)
set(TINDRE_SAMPLE_SPRITE_SOURCE ${CMAKE_SOURCE_DIR}/examples/sprite.txt)
set(TINDRE_SAMPLE_SPRITE ${CMAKE_SOURCE_DIR}/examples/sprite.png)
set(TINDRE_BUILT_SAMPLE_SPRITE ${CMAKE_BINARY_DIR}/sprite.png)
add_custom_command(
  OUTPUT ${TINDRE_BUILT_SAMPLE_SPRITE}
  COMMAND make_sample_sprite ${TINDRE_SAMPLE_SPRITE_SOURCE} ${TINDRE_BUILT_SAMPLE_SPRITE}
  DEPENDS make_sample_sprite ${TINDRE_SAMPLE_SPRITE_SOURCE}
  COMMENT "Generating sprite.png")
add_custom_target(sample_sprite ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${TINDRE_BUILT_SAMPLE_SPRITE} -DTO=${TINDRE_SAMPLE_SPRITE}
          -P ${CMAKE_SOURCE_DIR}/cmake/copy_if_missing.cmake
  DEPENDS ${TINDRE_BUILT_SAMPLE_SPRITE}
  VERBATIM)
