# The layers, held by the build: a file may include only headers that stand in
# its own folder or in the folders below it in this table. Every include is
# written "folder/file.h" from the source root.
#
#   layer (folder)     may include
#   platform           platform                 the role interfaces
#   platform/linux     platform/linux platform  the Linux realisations
#   services           services platform
#   trip               trip services platform
#   app                app trip services platform
#
# The entry point, app/main.cpp, alone also includes platform/linux: it wires
# the Linux realisations in. So a header in platform/linux/, whatever its
# name, is Linux code, and an include of it from services/ or trip/ stops the
# build, naming the file and the include. The tests, fuzz targets and benchmarks see
# the whole source root (target rp_core).
#
# The check (cmake/CheckLayer.cmake) runs before a layer compiles and again
# whenever a file of its folder changes; the folders are globbed on every
# build, so a new file needs no edit here.

set(RP_LAYER_platform platform)
set(RP_LAYER_platform/linux platform/linux platform)
set(RP_LAYER_services services platform)
set(RP_LAYER_trip trip services platform)
set(RP_LAYER_app app trip services platform)

# rp_layer(<target> <folder> [EXCLUDE <file>...]): a static library of the
# folder's sources, built only once its includes keep to the table.
function(rp_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h
       ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM files ${PROJECT_SOURCE_DIR}/${excluded})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${excluded})
  endforeach()
  rp_layer_check(${target} "${RP_LAYER_${folder}}" ${files})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
  add_dependencies(${target} ${target}_layer_check)
endfunction()

# rp_layer_check(<target> <allowed folders> <file>...)
function(rp_layer_check target allowed)
  string(REPLACE ";" "," allowed_arg "${allowed}")
  string(REPLACE ";" "," files_arg "${ARGN}")
  set(stamp ${PROJECT_BINARY_DIR}/layers/${target}.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DALLOWED=${allowed_arg} -DFILES=${files_arg} -DSTAMP=${stamp}
            -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake
    DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_layer_check DEPENDS ${stamp})
endfunction()

# The role interfaces are headers only.
rp_layer(rp_platform_roles platform)
# The XML role names the library's types: its headers, never its library.
target_include_directories(rp_platform_roles SYSTEM INTERFACE ${LIBXML2_INCLUDE_DIRS})

rp_layer(rp_platform platform/linux)
# libcups: its header only; the library is loaded with dlopen.
target_include_directories(rp_platform PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(rp_platform PRIVATE rp_platform_roles PkgConfig::NCURSESW ${CMAKE_DL_LIBS})

rp_layer(rp_services services)
target_link_libraries(rp_services PRIVATE rp_platform_roles PkgConfig::MPFR)

rp_layer(rp_trip trip)
target_link_libraries(rp_trip PRIVATE rp_services rp_platform_roles m)

rp_layer(rp_app app EXCLUDE app/main.cpp)
# JSON for the table's GeoJSON form: nlohmann-json, headers only.
find_package(nlohmann_json 3.2 REQUIRED)
target_link_libraries(rp_app PRIVATE rp_trip rp_services rp_platform_roles nlohmann_json::nlohmann_json)

# The entry point: its own includes may reach every layer.
rp_layer_check(routeplotter_entry "app;trip;services;platform;platform/linux"
               ${PROJECT_SOURCE_DIR}/app/main.cpp)

# Tests, fuzz targets and benchmarks: every layer, and the source root for
# their own headers.
add_library(rp_core INTERFACE)
target_include_directories(rp_core INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(rp_core INTERFACE rp_app rp_trip rp_services rp_platform rp_platform_roles)
