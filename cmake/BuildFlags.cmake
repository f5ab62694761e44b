# Compiler settings of every build: the warnings (errors only in the
# project's own builds), paths relative to the source root, and hardening.

option(ROUTEPLOTTER_WERROR "Treat warnings as errors (the project's own builds; off for packagers)" OFF)
option(ROUTEPLOTTER_HARDENING "Harden the program: PIE, full RELRO, fortified functions, stack protector" ON)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)
if(ROUTEPLOTTER_WERROR)
  add_compile_options(-Werror)
endif()

# 64-bit file offsets on every machine: on a 32-bit board (armhf) a printer
# file past 2 GiB must still open and take bytes.
add_compile_definitions(_FILE_OFFSET_BITS=64)

# Source locations and debug information name files relative to the source
# root, so the same source built in two directories gives the same program.
# The failure report's unit number is taken from the file name alone.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
file(RELATIVE_PATH rp_binary_in_source ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
if(rp_binary_in_source MATCHES "^\\.\\./")
  add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endif()

# The sanitizer and fuzz builds bring their own instrumentation; a debug
# build is not optimised, which fortified functions need.
if(ROUTEPLOTTER_HARDENING AND NOT ROUTEPLOTTER_SANITIZE AND NOT ROUTEPLOTTER_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
