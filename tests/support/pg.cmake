# A throwaway PostgreSQL cluster for the test run: the ctest fixture "pg" starts it once before
# the first test that needs it and stops it after the last. Tests find its connection string in
# ${PROJECT_BINARY_DIR}/pg-test/conninfo, named by $SUP_PG_CONNINFO_FILE (tests/support/pgtest.h).
#
#   include(${PROJECT_SOURCE_DIR}/tests/support/pg.cmake)
#   sup_add_test(NAME my_test SOURCES ... DEPS ... PkgConfig::LIBPQ)
#   sup_use_pg(my_test)
#
# The cluster's start and stop carry the label "tsan": the ThreadSanitizer run needs them too.
include_guard(GLOBAL)

set(SUP_PG_TEST_DIR ${PROJECT_BINARY_DIR}/pg-test)
add_test(NAME pg_cluster_start
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-test-cluster start ${SUP_PG_TEST_DIR} 0 --optional)
set_tests_properties(pg_cluster_start PROPERTIES FIXTURES_SETUP pg TIMEOUT 120 LABELS tsan)
add_test(NAME pg_cluster_stop
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-test-cluster stop ${SUP_PG_TEST_DIR})
set_tests_properties(pg_cluster_stop PROPERTIES FIXTURES_CLEANUP pg TIMEOUT 120 LABELS tsan)

# Makes every test case of a sup_add_test target require the cluster. The cases are discovered
# when ctest runs, so the property is set by a script that ctest includes after the discovery.
function(sup_use_pg target)
  set(SUP_PG_TEST_DIR ${PROJECT_BINARY_DIR}/pg-test)
  set(f ${CMAKE_CURRENT_BINARY_DIR}/${target}_pg_fixture.cmake)
  file(WRITE ${f}
    "if(DEFINED ${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES FIXTURES_REQUIRED pg\n"
    "    ENVIRONMENT_MODIFICATION \"SUP_PG_CONNINFO_FILE=set:${SUP_PG_TEST_DIR}/conninfo\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${f})
endfunction()
