# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the "posix" thread model, which std::thread
# needs). Everything is linked statically, so the programs need no MinGW DLL beside them, and the tests run
# under Wine through the runner named as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZORVAN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORVAN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORVAN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORVAN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORVAN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 and later, wide-character calls only, 64-bit offsets in the C runtime as well; windows.h
# without its min and max macros, which would break std::min and std::max.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE _FILE_OFFSET_BITS=64 NOMINMAX)
# -static takes winpthread and the C++ runtime into the executable; without it libwinpthread-1.dll is needed.
add_link_options(-static -static-libgcc -static-libstdc++)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
