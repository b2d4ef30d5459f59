# Helpers shared by every folder's CMakeLists.txt.
#
#   kst_library(NAME <target> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#     A static library of every *.cpp in the calling folder (not its tests/).
#   kst_tests(NAME <target> DEPS <targets...>)
#     A GoogleTest executable of every *.cpp in the calling folder's tests/.
#     Tests run headless (QT_QPA_PLATFORM=offscreen) in their own scratch folder.

set(KST_WARNINGS -Wall -Wextra)

function(kst_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${A_NAME} STATIC ${srcs})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform)
  target_compile_options(${A_NAME} PRIVATE ${KST_WARNINGS})
  if(A_DEPS)
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${A_NAME} PRIVATE ${A_PRIVATE_DEPS})
  endif()
endfunction()

function(kst_tests)
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  if(NOT KESTRANE_BUILD_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${A_NAME} ${srcs})
  target_compile_options(${A_NAME} PRIVATE ${KST_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} kst_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${A_NAME} PRIVATE
    KST_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KST_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output")
  set(workdir ${PROJECT_BINARY_DIR}/test-work/${A_NAME})
  file(MAKE_DIRECTORY ${workdir})
  gtest_discover_tests(${A_NAME}
    WORKING_DIRECTORY ${workdir}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
