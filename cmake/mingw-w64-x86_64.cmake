# Cross build for 64-bit Windows with the MinGW-w64 compilers (POSIX thread
# model, for std::thread and the OpenMP runtime). The program is linked
# statically, so that zapata.exe runs without any DLL of the toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZAPATA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZAPATA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZAPATA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZAPATA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZAPATA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The tests run the Windows programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
