# Runs Steinberg's VST3 validator on a bundle; fails unless it ran and every one of its tests passed.
# cmake -DVALIDATOR=<path> -DBUNDLE=<path> [-DEXTRA_ARGS=-e] -P RunValidator.cmake

if(NOT EXISTS "${VALIDATOR}")
    message(FATAL_ERROR "Steinberg's VST3 validator not found at '${VALIDATOR}': run scripts/setup.sh, "
                        "or point the CMake cache variable VORLAK_VST3_VALIDATOR at it")
endif()

if(NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "VST3 bundle not found at '${BUNDLE}': build the VorlakQ7_VST3 target first")
endif()

execute_process(COMMAND "${VALIDATOR}" ${EXTRA_ARGS} "${BUNDLE}"
    RESULT_VARIABLE exit_code
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

string(REGEX MATCH "Result: [0-9]+ tests passed, [0-9]+ tests failed" result "${output}")

if(NOT exit_code STREQUAL "0" OR NOT result MATCHES ", 0 tests failed")
    message("${output}")
    if(NOT result)
        set(result "no result line")
    endif()
    message(FATAL_ERROR "validator ${EXTRA_ARGS} failed (exit code ${exit_code}, ${result})")
endif()

message(STATUS "validator ${EXTRA_ARGS}: ${result}")
