# Cross-building for 64-bit Windows with Debian's mingw-w64, in its posix
# threads flavour (std::thread and std::mutex need it):
#
#   cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The executables are linked statically (no MinGW DLLs to ship beside them),
# unless VELMORA_MINGW_SHARED_RUNTIME is set (see below), and run under Wine for the tests (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt for Windows, as scripts/qt-windows.sh builds it: -DVELMORA_WINDOWS_QT=its
# cache (it prints where). Its packages and SQLite are found there; moc, rcc
# and uic are Debian's own Qt of the same version.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WINDOWS_QT)
if(VELMORA_WINDOWS_QT)
    list(APPEND CMAKE_FIND_ROOT_PATH ${VELMORA_WINDOWS_QT})
    set(VELMORA_MINGW_SHARED_RUNTIME ON)
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# VELMORA_MINGW_SHARED_RUNTIME=ON links against mingw-w64's runtime DLLs
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) instead: Qt's DLLs and the
# executables that load them share one C++ runtime.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_MINGW_SHARED_RUNTIME)
if(NOT VELMORA_MINGW_SHARED_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

find_program(VELMORA_WINE NAMES wine wine64)
if(VELMORA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE})
endif()
