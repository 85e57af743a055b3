# Build policy shared by every target of the project: warnings, sanitizers, alias names.

function(sup_apply_policy target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(SUP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_FOREACH)
  if(SUP_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(SUP_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address)
  endif()
  if(SUP_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# sup_add_library(NAME <target> [SHARED] SOURCES ... PUBLIC_DEPS ... PRIVATE_DEPS ...)
# Creates the target sup_<name> with the alias sup::<name>; its folder's parent is the include root,
# so headers are included as "core/variant.h", "data/clientdataset.h" and so on.
function(sup_add_library)
  cmake_parse_arguments(A "SHARED" "NAME;INCLUDE_ROOT" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SHARED)
    add_library(sup_${A_NAME} SHARED ${A_SOURCES})
    # Only what the headers mark with the library's export macro (<room>_export.h) is exported.
    set_target_properties(sup_${A_NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    set_property(GLOBAL APPEND PROPERTY SUP_SHARED_LIBRARIES sup_${A_NAME})
  else()
    add_library(sup_${A_NAME} STATIC ${A_SOURCES})
  endif()
  add_library(sup::${A_NAME} ALIAS sup_${A_NAME})
  if(NOT A_INCLUDE_ROOT)
    get_filename_component(A_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  endif()
  target_include_directories(sup_${A_NAME} PUBLIC ${A_INCLUDE_ROOT})
  target_link_libraries(sup_${A_NAME} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  sup_apply_policy(sup_${A_NAME})
endfunction()

# sup_add_executable(NAME <target> SOURCES ... DEPS ...)
function(sup_add_executable)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  sup_apply_policy(${A_NAME})
endfunction()

# sup_add_test(NAME <target> SOURCES ... DEPS ... [GUI] [LABELS ...])
# One GoogleTest binary; each test case becomes a ctest entry. GUI tests get a QApplication
# on the offscreen platform through the shared main.
function(sup_add_test)
  cmake_parse_arguments(A "GUI" "NAME;TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE sup_testmain_gui)
  else()
    target_link_libraries(${A_NAME} PRIVATE sup_testmain)
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  sup_apply_policy(${A_NAME})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # Where the sources and the build are, for tests that read fixtures or start our executables;
  # the shared main also puts them into SUP_SOURCE_DIR and SUP_BINARY_DIR.
  target_compile_definitions(${A_NAME} PRIVATE
    SUP_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SUP_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # gtest_discover_tests flattens PROPERTIES into one list and cannot keep a list-valued
  # property whole, so a test gets one label at most.
  set(props TIMEOUT ${A_TIMEOUT})
  list(LENGTH A_LABELS n_labels)
  if(n_labels GREATER 1)
    message(FATAL_ERROR "sup_add_test(${A_NAME}): one label at most")
  elseif(n_labels EQUAL 1)
    list(APPEND props LABELS ${A_LABELS})
  endif()
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
