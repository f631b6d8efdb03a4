# Precompiled Qt and standard headers for clang builds: parsing them is most of the time of
# compiling one of our files, and one parse serves every target of a kind. Two kinds, so that the
# engine's layers never see a widget header: Qt Core alone, and Qt Widgets for the targets that
# link the window or Qt Widgets. gcc gains little from its precompiled headers (200 MB each, a few
# seconds saved per file), so a gcc build compiles every file as before.
# A precompiled header comes before the first line of a file and so hides an include the file
# misses. The README's release build (gcc) compiles every file of the program and its tools
# without one; the files of the tests and of the benchmarks, which that build leaves out, are
# compiled here without one, so that every file is compiled on its own by one build or the other.
# Call tolvane_precompile_qt_headers() once every target is defined.

set(TOLVANE_QT_CORE_HEADERS
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QSet>
    <QString> <QStringList> <QTemporaryDir>
    <algorithm> <functional> <map> <memory> <optional> <utility> <vector>)
set(TOLVANE_QT_WIDGETS_HEADERS ${TOLVANE_QT_CORE_HEADERS}
    <QAbstractItemView> <QAbstractListModel> <QApplication> <QLabel> <QLineEdit> <QListView>
    <QPushButton> <QScrollArea> <QScrollBar> <QWidget>)

# Every target defined in DIRECTORY and below, into the variable named by OUT.
function(tolvane_targets_below directory out)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        tolvane_targets_below(${subdirectory} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The target that owns the precompiled headers of one kind, tolvane_qt_<kind>_pch, made from the
# file `empty` with the flags of a target that links `libraries`.
function(tolvane_precompiled_owner kind empty libraries headers)
    set(owner tolvane_qt_${kind}_pch)
    add_library(${owner} OBJECT ${empty})
    target_link_libraries(${owner} PRIVATE ${libraries})
    target_precompile_headers(${owner} PRIVATE ${headers})
endfunction()

function(tolvane_precompile_qt_headers)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    tolvane_targets_below(${PROJECT_SOURCE_DIR} targets)
    # The owners compile nothing but the headers, with the flags every target shares.
    set(empty ${PROJECT_BINARY_DIR}/precompiled_qt.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "// Only the precompiled headers are made from here.\n")
    tolvane_precompiled_owner(core ${empty} Qt6::Core "${TOLVANE_QT_CORE_HEADERS}")
    if(TARGET Qt6::Widgets)
        tolvane_precompiled_owner(widgets ${empty} Qt6::Widgets "${TOLVANE_QT_WIDGETS_HEADERS}")
    endif()
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(options ${target} COMPILE_OPTIONS)
        get_target_property(folder ${target} SOURCE_DIR)
        # Targets of other kinds compile no C++; the fuzzing instrumentation is a language
        # option that a shared header would have to match; the files of the tests and of the
        # benchmarks are compiled on their own.
        if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
           OR options MATCHES "-fsanitize=fuzzer"
           OR folder MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
            continue()
        endif()
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(TARGET tolvane_qt_widgets_pch
           AND ("Qt6::Widgets" IN_LIST libraries OR "tolvane_ui" IN_LIST libraries))
            set(kind widgets)
        else()
            set(kind core)
        endif()
        target_precompile_headers(${target} REUSE_FROM tolvane_qt_${kind}_pch)
    endforeach()
endfunction()
