# The layers, held by the build.
#
# Every include is written "layer/file.h" from the source root, but no target
# compiles against the source root. Each layer compiles against include trees
# in the build directory that hold links to exactly the headers it may use:
#
#   platform_roles   platform/ role interfaces (every header in platform/ but
#                    the realisations)                 seen by every layer
#   platform         platform/linux_*.h and RP_PLATFORM_REALISATION_HELPERS:
#                    the Linux realisations            the entry point only
#   services         services/*.h                      trip and app
#   trip             trip/*.h                          app
#   app              app/*.h                           the entry point
#
# So a file in trip/ that includes "platform/linux_terminal.h", or one in
# services/ that includes "trip/...", fails to compile: the header is not in
# any tree it has. The tests, fuzz targets and benchmarks see the whole
# source root (target rp_core).
#
# The trees follow the folders on every configure (the globs re-run at build
# time), so a new file needs no edit here; a header the Linux realisations
# share that is not a role is named linux_*.h or added to
# RP_PLATFORM_REALISATION_HELPERS.

set(RP_LAYER_TREES ${PROJECT_BINARY_DIR}/layers)

# rp_include_tree(<tree> <folder> <header>...): the tree's <folder>/ holds
# links to these headers and nothing else.
function(rp_include_tree tree folder)
  set(dir ${RP_LAYER_TREES}/${tree}/${folder})
  file(MAKE_DIRECTORY ${dir})
  set(wanted)
  foreach(header IN LISTS ARGN)
    get_filename_component(name ${header} NAME)
    list(APPEND wanted ${dir}/${name})
    file(CREATE_LINK ${header} ${dir}/${name} SYMBOLIC)
  endforeach()
  file(GLOB present LIST_DIRECTORIES false ${dir}/*)
  foreach(link IN LISTS present)
    if(NOT link IN_LIST wanted)
      file(REMOVE ${link})
    endif()
  endforeach()
endfunction()

# rp_layer_files(<folder> <headers var> <sources var>)
function(rp_layer_files folder headers sources)
  file(GLOB found_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  file(GLOB found_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  set(${headers} ${found_headers} PARENT_SCOPE)
  set(${sources} ${found_sources} PARENT_SCOPE)
endfunction()

set(RP_PLATFORM_REALISATION_HELPERS cp437.h key_decoder.h print_client.h queue_device.h
    cups_print_client.h)

rp_layer_files(platform platform_headers platform_sources)
set(platform_roles)
set(platform_realisations)
foreach(header IN LISTS platform_headers)
  get_filename_component(name ${header} NAME)
  if(name MATCHES "^linux_" OR name IN_LIST RP_PLATFORM_REALISATION_HELPERS)
    list(APPEND platform_realisations ${header})
  else()
    list(APPEND platform_roles ${header})
  endif()
endforeach()
rp_include_tree(platform_roles platform ${platform_roles})
rp_include_tree(platform platform ${platform_realisations})

add_library(rp_platform_roles INTERFACE)
target_include_directories(rp_platform_roles INTERFACE ${RP_LAYER_TREES}/platform_roles)

add_library(rp_platform STATIC ${platform_sources})
target_include_directories(rp_platform PUBLIC ${RP_LAYER_TREES}/platform)
# libcups: its header only; the library is loaded with dlopen.
target_include_directories(rp_platform PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(rp_platform PRIVATE rp_platform_roles PkgConfig::NCURSESW ${CMAKE_DL_LIBS})

rp_layer_files(services services_headers services_sources)
rp_include_tree(services services ${services_headers})
add_library(rp_services STATIC ${services_sources})
target_include_directories(rp_services PUBLIC ${RP_LAYER_TREES}/services)
target_link_libraries(rp_services PRIVATE rp_platform_roles PkgConfig::MPFR)

rp_layer_files(trip trip_headers trip_sources)
rp_include_tree(trip trip ${trip_headers})
add_library(rp_trip STATIC ${trip_sources})
target_include_directories(rp_trip PUBLIC ${RP_LAYER_TREES}/trip)
target_link_libraries(rp_trip PRIVATE rp_services rp_platform_roles m)

# The entry point (main.cpp) goes on the executable: it alone wires the Linux
# realisations in.
rp_layer_files(app app_headers app_sources)
list(FILTER app_sources EXCLUDE REGEX "/app/main\\.cpp$")
rp_include_tree(app app ${app_headers})
add_library(rp_app STATIC ${app_sources})
target_include_directories(rp_app PUBLIC ${RP_LAYER_TREES}/app)
target_link_libraries(rp_app PRIVATE rp_trip rp_services rp_platform_roles)

# Tests, fuzz targets and benchmarks: every layer, and the source root for
# their own headers. The layers come in for linking only, so every header is
# reached by one path.
add_library(rp_core INTERFACE)
target_include_directories(rp_core INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(rp_core INTERFACE $<LINK_ONLY:rp_app> $<LINK_ONLY:rp_trip>
                      $<LINK_ONLY:rp_services> $<LINK_ONLY:rp_platform>)
