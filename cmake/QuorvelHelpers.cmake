# qv_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [SERIAL])
# One GoogleTest executable, its cases registered with CTest one by one;
# with SERIAL they run while no other test runs.
# Widgets run offscreen so that no test needs a display. The program folder
# and the source folder reach every test as QV_PROGRAM_DIR and QV_SOURCE_DIR
# (compile definitions of qvtestsupport).
function(qv_add_test)
  cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock qvtestsupport)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_TYPES NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT ${T_TIMEOUT}
      RUN_SERIAL ${T_SERIAL}
      LABELS "${T_LABELS}")
endfunction()

# qv_stamp_version(<target>)
# Stamps a shared library of ours with the program's version, so that
# GetFileVersionText reads it without loading the library: an ELF note
# (name "Quorvel", type 1, the text "a.b.c.d") in its own note section.
function(qv_stamp_version target)
  set(stamp ${CMAKE_BINARY_DIR}/versionstamp.c)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/versionstamp.c.in ${stamp} @ONLY)
  target_sources(${target} PRIVATE ${stamp})
endfunction()
