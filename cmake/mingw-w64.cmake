# Cross-building the native Windows x64 console program on Debian:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The posix thread model is the one C++20's threads and std::filesystem need.
# Linked with -static: with that thread model even a small C++ program would
# otherwise import libwinpthread-1.dll, which a Windows machine (and wine)
# lacks, and the program would end before main without a word.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORMEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORMEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORMEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORMEL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORMEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Programs of this build run on Debian through wine, each with the wine
# prefix of the build directory (tests/e2e-windows/wine-run makes it on first use).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/e2e-windows/wine-run)

# Unzipped, kormel.exe stands at the top of its folder, with libexec\ beside
# it (cmake/windows.cmake).
set(CMAKE_INSTALL_BINDIR . CACHE PATH "Where kormel.exe is installed")
