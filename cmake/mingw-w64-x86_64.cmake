# Cross-building the Windows program on Debian with mingw-w64 (g++-mingw-w64-x86-64-posix):
#     cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ODHAD_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX threads variant: the win32 one has no std::thread in Debian 12's GCC 12.
find_program(CMAKE_CXX_COMPILER NAMES ${ODHAD_MINGW_PREFIX}-g++-posix ${ODHAD_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ODHAD_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ODHAD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
