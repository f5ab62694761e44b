# The part every cross build shares, for Debian's cross compiler of
# RP_CROSS_TRIPLET and the development packages of the multiarch tree; tests
# run under RP_CROSS_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${RP_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${RP_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${RP_CROSS_TRIPLET}-g++)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${RP_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${RP_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The loader and libc of the cross tree, then the multiarch libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${RP_CROSS_QEMU} -L /usr/${RP_CROSS_TRIPLET})
