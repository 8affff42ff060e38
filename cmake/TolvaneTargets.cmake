# Shared build settings, precompiled headers and the helpers every folder uses.

# Every target compiles its neighbouring files together, thirty-two to a unit: each file alone costs seconds of
# loading the precompiled header and compiling Qt's and QCoro's inline templates again, and one unit pays that
# once for all of them (sixteen took a third less CPU time than two units of eight, thirty-two a fifth less than
# two of sixteen). So a file-local helper or
# constant needs a name no other file of its target and namespace gives its own (anonymous namespaces do not
# keep them apart within a unit). -DCMAKE_UNITY_BUILD=OFF compiles file by file.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
endif()

add_library(tolvane_settings INTERFACE)
target_compile_features(tolvane_settings INTERFACE cxx_std_20)
target_compile_options(tolvane_settings INTERFACE -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor)
# In a unit of several files GCC warns for every coroutine frame or lambda that holds a file-local type (a
# logging category, a helper struct): harmless, as the unit is one file to the linker.
target_compile_options(tolvane_settings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
target_compile_definitions(tolvane_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
target_include_directories(tolvane_settings INTERFACE "${PROJECT_SOURCE_DIR}/src")

# Two precompiled-header hosts: one for the display-free core, one for everything that may use widgets.
# Every other target reuses one of them, so the Qt headers are parsed twice per build, not once per target.
set(TOLVANE_PCH_CORE_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QDateTime> <QtCore/QTimer>
  <QtCore/QCborValue> <QtCore/QCborMap> <QtCore/QCborArray> <QtCore/QPointer> <QtCore/QLoggingCategory>
  <QtNetwork/QNetworkReply> <nlohmann/json.hpp> <qcoro/qcorotask.h>
  <functional> <memory> <optional> <string> <variant> <vector> <map>)
set(TOLVANE_PCH_UI_HEADERS ${TOLVANE_PCH_CORE_HEADERS}
  <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QBoxLayout> <QtGui/QPainter>)

set(TOLVANE_CORE_QT Qt6::Core Qt6::Concurrent Qt6::Network Qt6::WebSockets QCoro6::Core QCoro6::Network
    QCoro6::WebSockets nlohmann_json::nlohmann_json SQLite::SQLite3)
set(TOLVANE_UI_QT Qt6::Gui Qt6::Widgets Qt6::Svg Qt6::Multimedia ZXing::ZXing
    PkgConfig::QRENCODE)

file(WRITE "${CMAKE_BINARY_DIR}/pch_stub.cpp" "// precompiled-header host\n")
add_library(tolvane_pch_core STATIC "${CMAKE_BINARY_DIR}/pch_stub.cpp")
target_link_libraries(tolvane_pch_core PUBLIC tolvane_settings ${TOLVANE_CORE_QT})
target_precompile_headers(tolvane_pch_core PRIVATE ${TOLVANE_PCH_CORE_HEADERS})

add_library(tolvane_pch_ui STATIC "${CMAKE_BINARY_DIR}/pch_stub.cpp")
target_link_libraries(tolvane_pch_ui PUBLIC tolvane_settings ${TOLVANE_CORE_QT} ${TOLVANE_UI_QT})
target_precompile_headers(tolvane_pch_ui PRIVATE ${TOLVANE_PCH_UI_HEADERS})

# tolvane_reuse_pch(target core|ui)
function(tolvane_reuse_pch target kind)
  if(kind STREQUAL "core")
    target_precompile_headers(${target} REUSE_FROM tolvane_pch_core)
  else()
    target_precompile_headers(${target} REUSE_FROM tolvane_pch_ui)
  endif()
endfunction()

# tolvane_add_test(<folder> [GUI] [LIBS ...]): one test executable per test folder, all its *.cpp files.
# GUI tests get a QApplication on the offscreen platform; the others a QCoreApplication.
function(tolvane_add_test folder)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(name "test_${folder}")
  add_executable(${name} ${sources})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tolvane_testmain_gui tolvane_testsupport_gui ${ARG_LIBS})
    tolvane_reuse_pch(${name} ui)
  else()
    target_link_libraries(${name} PRIVATE tolvane_testmain_core tolvane_testsupport ${ARG_LIBS})
    tolvane_reuse_pch(${name} core)
  endif()
  # A test's own code drives the code under test and is compiled once and run once: -O1 compiles it a tenth
  # faster than -O2, and what it measures or checks is built with the libraries' own flags.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  add_test(NAME ${folder} COMMAND ${name})
  tolvane_test_timeout(limit 600)
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false;TOLVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT ${limit})
endfunction()

# tolvane_test_timeout(<out-var> <seconds>): a test's time limit, scaled by TOLVANE_TEST_TIMEOUT_SCALE.
function(tolvane_test_timeout out seconds)
  math(EXPR scaled "${seconds} * ${TOLVANE_TEST_TIMEOUT_SCALE}")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()

# tolvane_rerun_moc_on_new_headers(<tag> <headers...> TARGETS <target...>): the autogen step does not notice a
# header that a CONFIGURE_DEPENDS glob adds after the first configure, and would skip moc for it. When the list
# changes, drop the targets' autogen stamps so moc runs again.
function(tolvane_rerun_moc_on_new_headers tag)
  cmake_parse_arguments(ARG "" "" "TARGETS" ${ARGN})
  string(SHA1 hash "${ARG_UNPARSED_ARGUMENTS}")
  if(NOT hash STREQUAL "${TOLVANE_HEADER_HASH_${tag}}")
    foreach(target IN LISTS ARG_TARGETS)
      file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    endforeach()
    set(TOLVANE_HEADER_HASH_${tag} "${hash}" CACHE INTERNAL "")
  endif()
endfunction()
