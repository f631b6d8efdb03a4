# Registers one Qt Test executable with CTest, named <layer>-<name>, with the environment every
# test runs in: the offscreen platform on a screen of a known size, a UTF-8 locale, sanitizers
# that stop at the first fault, and an undo journal in the build folder, never the user's (cases
# that use the journal give themselves a fresh one).
# RUN_WITH names a command (and its first arguments) that runs the executable, given as its last
# argument, in a setting the test needs. SCREEN names the offscreen screen of tests/screens/ that
# windows open on: "ordinary" (1280x1024) unless given.
#
# Each test's class is in its .cpp, which includes the moc output as "<file>.moc"; moc makes it by a
# plain command per file: AUTOMOC would start CMake and scan every include for each of the two
# dozen tests, a second each, and compile an empty file for each.
set(TOLVANE_MOC_PREDEFS ${CMAKE_BINARY_DIR}/moc_predefs.h)
add_custom_command(OUTPUT ${TOLVANE_MOC_PREDEFS}
    COMMAND ${CMAKE_CXX_COMPILER} -dM -E -x c++ -std=c++20 /dev/null -o ${TOLVANE_MOC_PREDEFS}
    COMMENT "Listing the compiler's predefined macros for moc"
    VERBATIM)
add_custom_target(tolvane_moc_predefs DEPENDS ${TOLVANE_MOC_PREDEFS})

function(tolvane_add_test layer name)
    cmake_parse_arguments(ARG "" "SCREEN" "SOURCES;LIBRARIES;RUN_WITH" ${ARGN})
    if(NOT ARG_SCREEN)
        set(ARG_SCREEN ordinary)
    endif()
    set(target test_${layer}_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt6::Test ${ARG_LIBRARIES})
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
    # Without the folder moc writes to: there it would find its own output of the last run as the
    # file the source includes, and list it as a dependency of itself.
    set(includes
        "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,/${target}_moc$>")
    file(GENERATE OUTPUT ${folder}/parameters CONTENT
         "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},\n-D>\n>$<$<BOOL:${includes}>:-I$<JOIN:${includes},\n-I>\n>--include\n${TOLVANE_MOC_PREDEFS}\n")
    foreach(source IN LISTS ARG_SOURCES)
        if(source MATCHES "\\.cpp$")
            get_filename_component(base ${source} NAME_WE)
            add_custom_command(OUTPUT ${folder}/${base}.moc
                COMMAND Qt6::moc @${folder}/parameters --output-dep-file
                        --dep-file-path ${folder}/${base}.moc.d -o ${folder}/${base}.moc
                        ${CMAKE_CURRENT_SOURCE_DIR}/${source}
                DEPENDS ${source} ${TOLVANE_MOC_PREDEFS} ${folder}/parameters Qt6::moc
                DEPFILE ${folder}/${base}.moc.d
                COMMENT "Running moc on ${source}"
                VERBATIM)
            target_sources(${target} PRIVATE ${folder}/${base}.moc)
        endif()
    endforeach()
    target_include_directories(${target} PRIVATE ${folder})
    add_dependencies(${target} tolvane_moc_predefs)
    add_test(NAME ${layer}-${name} COMMAND ${ARG_RUN_WITH} $<TARGET_FILE:${target}>)
    set_tests_properties(${layer}-${name} PROPERTIES
        LABELS ${layer}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/screens/${ARG_SCREEN}.json;LC_ALL=C.UTF-8;XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state/${layer}-${name};ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;LSAN_SUPPRESSIONS=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endfunction()
