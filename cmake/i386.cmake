# Builds for 32-bit x86 on a 64-bit Debian or Ubuntu. The tests run through an emulator, since not every kernel runs
# 32-bit programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# The emulator's own default processor takes the maker of the machine, and on an AMD one the 32-bit OpenBLAS then picks
# kernels with instructions that the emulator lacks. A named model makes every machine alike.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -cpu Haswell)

# SSE2 rounds every result to its type, as a 64-bit build does; the x87 registers would keep more digits.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT ${CMAKE_C_FLAGS_INIT})
