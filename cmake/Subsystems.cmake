# qm_subsystem(NAME): the static library qm_NAME from every source file in
# src/NAME (sub-folders included).  A folder with no sources yet still gives
# a library, so the link line never changes as subsystems fill in.
function(qm_subsystem name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.c)
  list(APPEND sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  add_library(qm_${name} STATIC ${sources})
  target_link_libraries(qm_${name} PUBLIC qm_deps)
endfunction()

# qm_test_suite(NAME): the test program test_NAME from every source file in
# tests/NAME, registered with CTest test by test.
function(qm_test_suite name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/common/test_environment.cpp)
  target_compile_definitions(test_${name} PRIVATE
    QM_TEST_TOOLS_DIR="${PROJECT_BINARY_DIR}/tools" QM_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(test_${name} PRIVATE qm_runtime qm_testsupport GTest::gtest GTest::gtest_main)
  # The test programs run the runtime and the writer as child processes.
  add_dependencies(test_${name} quillmark)
  if(TARGET quillpack)
    add_dependencies(test_${name} quillpack)
  endif()
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()
