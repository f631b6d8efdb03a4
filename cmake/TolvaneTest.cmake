# Registers one Qt Test executable with CTest, named <layer>-<name>, with the environment every
# test runs in: the offscreen platform on a screen of a known size, a UTF-8 locale, sanitizers
# that stop at the first fault, and an undo journal in the build folder, never the user's (cases
# that use the journal give themselves a fresh one).
# RUN_WITH names a command (and its first arguments) that runs the executable, given as its last
# argument, in a setting the test needs. SCREEN names the offscreen screen of tests/screens/ that
# windows open on: "ordinary" (1280x1024) unless given.
function(tolvane_add_test layer name)
    cmake_parse_arguments(ARG "" "SCREEN" "SOURCES;LIBRARIES;RUN_WITH" ${ARGN})
    if(NOT ARG_SCREEN)
        set(ARG_SCREEN ordinary)
    endif()
    set(target test_${layer}_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt6::Test ${ARG_LIBRARIES})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    add_test(NAME ${layer}-${name} COMMAND ${ARG_RUN_WITH} $<TARGET_FILE:${target}>)
    set_tests_properties(${layer}-${name} PROPERTIES
        LABELS ${layer}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/screens/${ARG_SCREEN}.json;LC_ALL=C.UTF-8;XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state/${layer}-${name};ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;LSAN_SUPPRESSIONS=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endfunction()
