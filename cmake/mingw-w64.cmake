# Cross-compiling the saver for 64-bit Windows with Debian's MinGW-w64.
# The posix-threads variant of the compilers: the music's threads use
# std::this_thread and std::atomic, which the win32 variant of GCC 12 lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SPARSE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SPARSE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPARSE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SPARSE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SPARSE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
