# Cross-compiles for 64-bit Windows with mingw-w64 (the POSIX thread model, for std::thread and
# std::this_thread::sleep_for). Everything is linked statically: one .exe, no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TINDRE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TINDRE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TINDRE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TINDRE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TINDRE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The programs run under wine here: CMake's test discovery and ctest start them through it.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
# GCC 12 at -O3 reports overlapping copies inside std::string's operator+ that cannot happen
# (a known false report of its restrict check); with warnings as errors it would stop the build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
