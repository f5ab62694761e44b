# Cross build for armhf; tests run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(RP_CROSS_TRIPLET arm-linux-gnueabihf)
set(RP_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# g++ notes that the passing of some structures changed in GCC 7.1; the
# whole program is built by one compiler, so the note says nothing here.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
