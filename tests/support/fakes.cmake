# The fakes of the seams (console, display, the picker's display, key source), free of GoogleTest, so that the suites
# of both platforms, the benchmarks and the fuzz targets drive the components over the same ones.
# With them, the reader of the kitty images the display sends, which both platforms' suites use.
add_library(tindre_fakes STATIC ${CMAKE_CURRENT_LIST_DIR}/fake_cell_display.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/fake_console.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/fake_display.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/kitty_pixels.cpp)
target_include_directories(tindre_fakes PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tindre_fakes PUBLIC tindre_core PRIVATE tindre_stb)
