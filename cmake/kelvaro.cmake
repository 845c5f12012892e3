# Small helpers so each folder's CMakeLists reads as a list.

# Warnings fail the test build, where developers and CI see them; the user's own build in
# scripts/run only reports them, so a newer compiler's new warning cannot stop a start.
set(KELVARO_WARNINGS -Wall -Wextra)
if(KELVARO_TESTS)
  list(APPEND KELVARO_WARNINGS -Werror)
endif()
# g++ 12 reports false -Wrestrict positives inside std::string concatenation when inlining at
# -O3 (GCC bug 105329, fixed in GCC 13); keep them visible but not fatal until the compiler moves.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KELVARO_WARNINGS -Wno-error=restrict)
endif()

# The tests' own code (cases, doubles, harness programs) is optimised less than the program:
# its assertions and JSON literals took most of the build's time at -O2 and run for moments.
# The code under test is built exactly as the program's.
set(KELVARO_TEST_CODE_OPTIONS ${KELVARO_WARNINGS} $<$<CONFIG:Release,RelWithDebInfo>:-O1>)

# kelvaro_test_code(target): the tests' own options, and their sources compiled a few to a unit
# as the program's are.
function(kelvaro_test_code target)
  target_compile_options(${target} PRIVATE ${KELVARO_TEST_CODE_OPTIONS})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
endfunction()

# kelvaro_library(name SOURCES ... DEPS ...): one static library per area.
function(kelvaro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KELVARO_WARNINGS})
  # A few files to a unit: each file parsed the standard library and the JSON library anew,
  # which was most of the build's time.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kelvaro_test(name SOURCES ... DEPS ... [ENV ...] [WRAPPER ...]): a GoogleTest binary whose
# cases become CTest entries. WRAPPER runs the binary under a harness (xvfb, a D-Bus session).
function(kelvaro_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;ENV;WRAPPER;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kelvaro_test_code(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kelvaro_test_support GTest::gtest GTest::gtest_main)
  # A hang guard only: generous, because a shared or slow machine stretches the window and
  # network tests several times over.
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/harness/run-isolated;${ARG_WRAPPER}")
  # Empty property values would shift the name/value pairs, so only set what was given.
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENV)
    list(APPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # Browser engines under load miss their deadlines: one window test at a time.
  if(ARG_WRAPPER MATCHES "with-display")
    list(APPEND properties RESOURCE_LOCK browser)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
