# Cross build for 32-bit Windows with Debian's MinGW-w64 (i686), tests run
# under Wine through scripts/wine-run.sh. The posix-threads variant, because
# its std::chrono::steady_clock reads QueryPerformanceCounter; the win32
# variant's is the system time, which advances in 15.6 ms steps on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DRAVIN_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DRAVIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DRAVIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DRAVIN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DRAVIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable, the tests included, carries its C and C++ runtimes, so
# that it runs where only the system's DLLs are (a clean Windows, Wine).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

get_filename_component(DRAVIN_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${DRAVIN_WINE_RUN})
