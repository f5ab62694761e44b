# Tests are registered with CTest when ctest starts, from the programs and
# scripts as they are then, so a test added to any file shows up by name:
#  - a GoogleTest program gives one test per TEST or TEST_F, and one per
#    table of cases (a parameterised or typed test with all its instances);
#  - the end-to-end scripts give one test per case.

set(RP_TEST_DISCOVERY_DIR ${CMAKE_CURRENT_LIST_DIR})

function(rp_gtest_tables target)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tables.cmake")
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  file(GENERATE OUTPUT "${ctest_file}" CONTENT
"set(RP_GTEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(RP_GTEST_EMULATOR [==[${emulator}]==])
set(RP_GTEST_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
include([==[${RP_TEST_DISCOVERY_DIR}/gtest_tables_add.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()

# environment: a list of NAME=VALUE given to every case.
function(rp_e2e_cases directory python environment)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/e2e_cases.cmake")
  file(GENERATE OUTPUT "${ctest_file}" CONTENT
"set(RP_E2E_DIR [==[${directory}]==])
set(RP_E2E_PYTHON [==[${python}]==])
set(RP_E2E_ENVIRONMENT [==[${environment}]==])
include([==[${RP_TEST_DISCOVERY_DIR}/e2e_cases_add.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()
