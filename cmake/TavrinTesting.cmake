# Test registration. Every test runs with a private ODBC configuration
# (ODBCSYSINI/ODBCINI), Qt's offscreen platform and a time-out, so nothing in
# /etc or the home folder is read or touched.
include(CTest)
set(TAVRIN_TEST_ENV_DIR ${CMAKE_BINARY_DIR}/test-env)
set(TAVRIN_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests)
file(MAKE_DIRECTORY ${TAVRIN_TEST_ENV_DIR})

# In a sanitizer build, our shared libraries (the ODBC driver, stand-ins)
# need the sanitizer runtimes loaded first. A test that starts an outside,
# uninstrumented program which loads them (isql, a server, a script) sets
# LD_PRELOAD to TAVRIN_SANITIZER_PRELOAD for that child only.
set(TAVRIN_SANITIZER_PRELOAD "")
if(TAVRIN_SANITIZE)
  foreach(runtime libasan.so libubsan.so)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path "${path}" REALPATH)
    list(APPEND TAVRIN_SANITIZER_PRELOAD "${path}")
  endforeach()
  string(REPLACE ";" ":" TAVRIN_SANITIZER_PRELOAD "${TAVRIN_SANITIZER_PRELOAD}")
endif()

# tavrin_add_gtest(NAME name SOURCES ... LIBS ... [TIMEOUT s] [SERVERS] [REAL_INPUT])
# SERVERS: the test needs the MariaDB and PostgreSQL servers that the harness
# fixture starts once per run.
# REAL_INPUT: the test runs on a private X display with a window manager and
# drives the program with real input events (label real-input; skipped when
# the display tools are not installed).
function(tavrin_add_gtest)
  cmake_parse_arguments(T "SERVERS;REAL_INPUT" "NAME;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  tavrin_warnings(${T_NAME})
  find_package(GTest REQUIRED)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(TARGET tavrin_test_support)
    target_link_libraries(${T_NAME} PRIVATE tavrin_test_support)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAVRIN_TEST_BIN_DIR})
  set(envdir ${TAVRIN_TEST_ENV_DIR}/${T_NAME})
  file(MAKE_DIRECTORY ${envdir})
  set(platform offscreen)
  if(T_REAL_INPUT)
    set(platform xcb)
    add_test(NAME ${T_NAME}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/display/run-on-display.sh ${envdir}/display $<TARGET_FILE:${T_NAME}>
      WORKING_DIRECTORY ${envdir})
    set_tests_properties(${T_NAME} PROPERTIES LABELS real-input SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${envdir})
  endif()
  set(env
    "ODBCSYSINI=${TAVRIN_TEST_ENV_DIR}"
    "ODBCINI=${envdir}/odbc.ini"
    "HOME=${envdir}/home"
    "XDG_CONFIG_HOME=${envdir}/home/.config"
    "XDG_DATA_HOME=${envdir}/home/.local/share"
    "TAVRIN_DEVICE_STORE=${envdir}/devices"
    "QT_QPA_PLATFORM=${platform}"
    "TAVRIN_STAGE_DIR=${TAVRIN_STAGE_DIR}"
    "TAVRIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "TAVRIN_TEST_ENV_DIR=${TAVRIN_TEST_ENV_DIR}"
    "TAVRIN_FIXTURES=${TAVRIN_FIXTURES_DIR}"
    "ASAN_OPTIONS=detect_leaks=0"
    "TAVRIN_SANITIZER_PRELOAD=${TAVRIN_SANITIZER_PRELOAD}"
    ${T_ENV})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_SERVERS)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED tavrin_servers)
  endif()
endfunction()
