# kova_add_test(NAME name SOURCES ... LIBS ... LABELS unit|gui|peer [QTEST] [WRAPPER command ...])
# WRAPPER runs the test inside another command (dbus-run-session for a private session bus).
# Every test runs offscreen with a private settings and home folder, so it
# never touches the user's real configuration.
#
# A skipped test shows as skipped, never as passed: the GoogleTest main exits
# with KOVA_SKIP_EXIT_CODE when something was skipped and nothing failed, and
# a Qt Test program's totals line names its skips.
set(KOVA_SKIP_EXIT_CODE 77)
# Makes a test's private home folders (config, data, cache, runtime with mode
# 0700) before the test starts.
set(KOVA_TESTHOME_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/testhome.sh)
function(kova_add_test)
  cmake_parse_arguments(T "QTEST" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;WRAPPER" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_QTEST)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test kova_testsupport)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kova_gtest_main kova_testsupport GTest::gtest GTest::gmock)
  endif()
  # The folders come from kova::test (TestUtil): no absolute path on the
  # compile line, so every checkout shares the compiler cache for its tests.
  set(home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
  add_test(NAME ${T_NAME} COMMAND sh ${KOVA_TESTHOME_SCRIPT} ${home} ${T_WRAPPER} $<TARGET_FILE:${T_NAME}>)
  if(T_QTEST)
    # Only a run without failures counts as skipped, so a skip never hides one.
    set_tests_properties(${T_NAME} PROPERTIES
      SKIP_REGULAR_EXPRESSION "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped")
  else()
    set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE ${KOVA_SKIP_EXIT_CODE})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

# Copy a file or folder of shipped data into the output tree at build time.
function(kova_ship_dir target src dst)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${dst})
endfunction()
