# Run by ctest (see TestDiscovery.cmake): lists a GoogleTest program's tests
# and adds one CTest test per test or table of cases.

get_filename_component(rp_program_name "${RP_GTEST_PROGRAM}" NAME)
if(NOT EXISTS "${RP_GTEST_PROGRAM}")
  add_test("${rp_program_name}.not_built" "${RP_GTEST_PROGRAM}")
  return()
endif()

execute_process(COMMAND ${RP_GTEST_EMULATOR} "${RP_GTEST_PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${RP_GTEST_WORKING_DIR}" TIMEOUT 60
                OUTPUT_VARIABLE rp_listing ERROR_VARIABLE rp_listing_error RESULT_VARIABLE rp_result)
if(NOT rp_result EQUAL 0)
  # The program cannot even list its tests: one failing test says so.
  add_test("${rp_program_name}.listing" ${RP_GTEST_EMULATOR} "${RP_GTEST_PROGRAM}" --gtest_list_tests)
  return()
endif()

# Parameter values are shown after "#": they go, and with them any
# character that would upset a list.
string(REGEX REPLACE "[ \t]*#[^\n]*" "" rp_listing "${rp_listing}")
string(REGEX REPLACE "[][;\\\\]" "" rp_listing "${rp_listing}")
string(REPLACE "\n" ";" rp_lines "${rp_listing}")

set(rp_suite "")
foreach(rp_line IN LISTS rp_lines)
  if(rp_line MATCHES "^([^ ].*)\\.$")
    set(rp_suite "${CMAKE_MATCH_1}")
  elseif(rp_line MATCHES "^  +([^ ]+)$" AND NOT rp_suite STREQUAL "")
    set(rp_test "${CMAKE_MATCH_1}")
    # An instance of a table: Prefix/Suite.Name/3, Suite/0.Name (typed).
    set(rp_suite_pattern "${rp_suite}")
    set(rp_test_pattern "${rp_test}")
    string(REGEX REPLACE "/[^/]*$" "/*" rp_test_pattern "${rp_test}")
    if(rp_suite MATCHES "^(.*)/[0-9]+$")
      set(rp_suite_pattern "${CMAKE_MATCH_1}/*")
    endif()
    set(rp_name "${rp_suite_pattern}.${rp_test_pattern}")
    if(NOT DEFINED "rp_seen_${rp_name}")
      set("rp_seen_${rp_name}" TRUE)
      add_test("${rp_name}" ${RP_GTEST_EMULATOR} "${RP_GTEST_PROGRAM}" "--gtest_filter=${rp_name}")
      # A test that skipped all it had (GTEST_SKIP) is reported as skipped:
      # none passed, and the list of the skipped ones ends the output. A
      # failure also passes none, and its list comes after: it stays failed.
      set_tests_properties("${rp_name}" PROPERTIES
        WORKING_DIRECTORY "${RP_GTEST_WORKING_DIR}"
        SKIP_REGULAR_EXPRESSION
          "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")
      if(RP_GTEST_EMULATOR)
        # The tests that qemu-user cannot host read it and skip themselves.
        list(JOIN RP_GTEST_EMULATOR " " rp_emulator_line)
        set_tests_properties("${rp_name}" PROPERTIES
          ENVIRONMENT "ROUTEPLOTTER_EMULATOR=${rp_emulator_line}")
      endif()
      if(rp_name MATCHES "(^|[./])DISABLED_")
        set_tests_properties("${rp_name}" PROPERTIES DISABLED TRUE)
      endif()
    endif()
  endif()
endforeach()
