# Declarations shared by the test folders.
#
#   include(${PROJECT_SOURCE_DIR}/tests/support/tests.cmake)
#   sup_add_server_test(NAME test_rdm_x SOURCES x_test.cpp fixture.h [DEPS more...] [PG]
#                       [THREADS "Case|OtherCase"])
#
# sup_add_server_test: a test of the server's methods. It links the remote data module and the
# store (and what DEPS adds), is labelled "server" and, with PG, runs every case on the throwaway
# PostgreSQL cluster as well (support/pg.cmake). THREADS is a pattern over the case names: the
# cases it matches also run under ThreadSanitizer and carry the label "tsan" beside "server".
#
# sup_tsan_cases(<target> <label> <pattern>): the cases of a sup_add_test target whose names
# match the pattern get the label "tsan" beside <label> (empty: "tsan" alone).
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/tests/support/pg.cmake)

# The cases are discovered when ctest runs, so the labels are set by a script that ctest includes
# after the discovery (as sup_use_pg does): gtest_discover_tests keeps one label per target only.
function(sup_tsan_cases target label pattern)
  if(label)
    set(labels "${label};tsan")
  else()
    set(labels "tsan")
  endif()
  set(f ${CMAKE_CURRENT_BINARY_DIR}/${target}_tsan_labels.cmake)
  file(WRITE ${f}
    "if(DEFINED ${target}_TESTS)\n"
    "  foreach(t IN LISTS ${target}_TESTS)\n"
    "    if(t MATCHES \"${pattern}\")\n"
    "      set_tests_properties(\${t} PROPERTIES LABELS \"${labels}\")\n"
    "    endif()\n"
    "  endforeach()\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${f})
endfunction()

function(sup_add_server_test)
  cmake_parse_arguments(A "PG" "NAME;THREADS" "SOURCES;DEPS" ${ARGN})
  sup_add_test(NAME ${A_NAME}
    SOURCES ${A_SOURCES}
    DEPS ${A_DEPS} sup::rdm sup::store Qt6::Sql PkgConfig::LIBPQ
    LABELS server)
  if(A_PG)
    sup_use_pg(${A_NAME})
  endif()
  if(A_THREADS)
    sup_tsan_cases(${A_NAME} server "${A_THREADS}")
  endif()
endfunction()
