# PNG reading and writing through stb_image and stb_image_write: header-only, with their own inflate
# and deflate, so the native and the static Windows build take the same code with no zlib or libpng
# built for the target (Debian has neither for mingw-w64). The headers are architecture-free; their
# folder holds nothing else, so a cross build may take it from the build machine as it stands.
find_path(TINDRE_STB_INCLUDE stb_image.h NO_CMAKE_FIND_ROOT_PATH
          PATHS /usr/include/stb /usr/local/include/stb)
find_path(TINDRE_STB_WRITE_INCLUDE stb_image_write.h NO_CMAKE_FIND_ROOT_PATH
          PATHS /usr/include/stb /usr/local/include/stb)
if(NOT TINDRE_STB_INCLUDE OR NOT TINDRE_STB_WRITE_INCLUDE)
  message(FATAL_ERROR "stb_image.h and stb_image_write.h not found (Debian: libstb-dev)")
endif()
add_library(tindre_stb INTERFACE)
target_include_directories(tindre_stb SYSTEM INTERFACE ${TINDRE_STB_INCLUDE}
                                                       ${TINDRE_STB_WRITE_INCLUDE})
