# Run by ctest (see TestDiscovery.cmake): one CTest test per end-to-end case,
# named e2e.<script>.<class>.<case>.

execute_process(COMMAND "${RP_E2E_PYTHON}" "${RP_E2E_DIR}/list_cases.py"
                WORKING_DIRECTORY "${RP_E2E_DIR}" TIMEOUT 60
                OUTPUT_VARIABLE rp_listing ERROR_VARIABLE rp_listing_error RESULT_VARIABLE rp_result)
if(NOT rp_result EQUAL 0)
  add_test(e2e.listing "${RP_E2E_PYTHON}" "${RP_E2E_DIR}/list_cases.py")
  set_tests_properties(e2e.listing PROPERTIES WORKING_DIRECTORY "${RP_E2E_DIR}")
  return()
endif()

string(REGEX REPLACE "[][;\\\\ ]" "" rp_listing "${rp_listing}")
string(REPLACE "\n" ";" rp_cases "${rp_listing}")
foreach(rp_case IN LISTS rp_cases)
  if(rp_case STREQUAL "" OR (RP_E2E_ONLY AND NOT rp_case MATCHES "${RP_E2E_ONLY}"))
    continue()
  endif()
  # A timeout only ends a case that hangs: a case that starts the program
  # hundreds of times, or builds the package, takes many minutes on a busy
  # machine.
  set(rp_timeout 1200)
  add_test("e2e.${rp_case}" "${RP_E2E_PYTHON}" -m unittest -v "${rp_case}")
  set_tests_properties("e2e.${rp_case}" PROPERTIES
    WORKING_DIRECTORY "${RP_E2E_DIR}"
    ENVIRONMENT "${RP_E2E_ENVIRONMENT}"
    SKIP_REGULAR_EXPRESSION "OK \\(skipped=1\\)"
    TIMEOUT ${rp_timeout})
endforeach()
