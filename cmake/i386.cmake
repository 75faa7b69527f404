# A 32-bit x86 build on a 64-bit Debian machine with the multilib compilers
# (g++-multilib) and lib32ncurses-dev:
#   cmake -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake
# GoogleTest is built from its sources (googletest), since the packaged
# libraries are 64-bit only.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT -m32)
# GCC 12 warns of overlapping copies inside std::string's own inline code on
# 32-bit targets (-Wrestrict false positives), wherever a
# string is inserted into or built from a literal; not a fault of ours.
set(CMAKE_CXX_FLAGS_INIT "-m32 -Wno-restrict")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(FIND_LIBRARY_USE_LIB32_PATHS ON)
# ncursesw from /usr/lib32: the packaged pkg-config file names the 64-bit one.
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_CURRENT_LIST_DIR}/i386)
set(MENDRIX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for this target")
