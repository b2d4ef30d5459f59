# Helpers shared by every folder's CMakeLists.txt.
#
#   kst_library(NAME <target> [SHARED] [SOURCES <files...>] [HEADERS <files...>]
#               [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#     A static library of every *.cpp and *.h in the calling folder (not its
#     tests/), or of the files given (a folder that holds two libraries names
#     each one's files). DEPS are the libraries its headers need (PUBLIC),
#     PRIVATE_DEPS those only its sources use. SHARED makes a shared library
#     instead, put beside kestrane; the project's static libraries it links
#     are then compiled as position-independent code.
#   kst_tests(NAME <target> DEPS <targets...> [WINDOWLESS] [MAIN <target>])
#     A GoogleTest executable of every *.cpp in the calling folder's tests/.
#     Tests run headless (QT_QPA_PLATFORM=offscreen) in their own scratch
#     folder. WINDOWLESS tests link the window-free test main, so they prove
#     that their libraries link without the window toolkit; MAIN names
#     another test main (the class framework's switch its own seam on too).
#
# Includes are spelt from the repository root ("numeric/FloatArray.h") or
# from platform/ ("rw/cstring.h"); every target gets both folders, and the
# layer check (tools/layercheck) makes sure that a target includes only
# headers of the libraries it declares.

set(KST_WARNINGS -Wall -Wextra)

function(kst_include_roots target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform)
endfunction()

# The folder of kestrane, where the shared libraries and the programs that
# load them live; programs find them there through their $ORIGIN run path.
set(KST_PROGRAM_DIR ${PROJECT_BINARY_DIR}/apps/kestrane)

# Compiles the project's static libraries that a shared library links,
# directly or through others, as position-independent code.
function(kst_make_pic_closure)
  foreach(d IN LISTS ARGN)
    if(TARGET ${d})
      get_target_property(type ${d} TYPE)
      get_target_property(imported ${d} IMPORTED)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
        get_target_property(done ${d} POSITION_INDEPENDENT_CODE)
        if(NOT done)
          set_target_properties(${d} PROPERTIES POSITION_INDEPENDENT_CODE ON)
          get_target_property(more ${d} LINK_LIBRARIES)
          if(more)
            kst_make_pic_closure(${more})
          endif()
        endif()
      endif()
    endif()
  endforeach()
endfunction()

function(kst_library)
  cmake_parse_arguments(A "SHARED" "NAME" "SOURCES;HEADERS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SOURCES OR A_HEADERS)
    set(srcs ${A_SOURCES})
    set(hdrs ${A_HEADERS})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(srcs AND A_SHARED)
    add_library(${A_NAME} SHARED ${srcs} ${hdrs})
    set_target_properties(${A_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KST_PROGRAM_DIR})
    kst_make_pic_closure(${A_DEPS} ${A_PRIVATE_DEPS})
  elseif(srcs)
    add_library(${A_NAME} STATIC ${srcs} ${hdrs})
  endif()
  if(srcs)
    kst_include_roots(${A_NAME})
    # Users spell includes the same way.
    target_include_directories(${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform)
    target_compile_options(${A_NAME} PRIVATE ${KST_WARNINGS})
    if(A_DEPS)
      target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
    endif()
    if(A_PRIVATE_DEPS)
      target_link_libraries(${A_NAME} PRIVATE ${A_PRIVATE_DEPS})
    endif()
  else()
    # Headers only.
    add_library(${A_NAME} INTERFACE ${hdrs})
    target_include_directories(${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform)
    if(A_DEPS)
      target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
    endif()
  endif()
endfunction()

function(kst_tests)
  cmake_parse_arguments(A "WINDOWLESS" "NAME;MAIN" "DEPS" ${ARGN})
  if(NOT KESTRANE_BUILD_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${A_NAME} ${srcs} ${hdrs})
  kst_include_roots(${A_NAME})
  target_compile_options(${A_NAME} PRIVATE ${KST_WARNINGS})
  # Test programs drive optimised libraries; their own code compiles about a
  # third faster at -O1 and runs no slower in any way that matters.
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${A_NAME} PRIVATE -O1)
  endif()
  if(A_MAIN)
    set(main ${A_MAIN})
  elseif(A_WINDOWLESS)
    set(main kst_testmain_windowless)
  else()
    set(main kst_testmain)
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} ${main} kst_testsupport GTest::gtest GTest::gmock)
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

# Every target defined in a folder and its sub-folders.
function(kst_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kst_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Writes the target graph that the layer check reads: for each target of
# the project its kind, its folder, its files, and its direct dependencies
# as declared (PUBLIC ones pass their headers on to users; PRIVATE ones do
# not).
function(kst_write_target_graph path)
  kst_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(text "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH reldir ${PROJECT_SOURCE_DIR} ${dir})
    string(APPEND text "target ${t} ${type} ${reldir}\n")
    get_target_property(srcs ${t} SOURCES)
    if(srcs)
      foreach(s IN LISTS srcs)
        if(NOT IS_ABSOLUTE ${s})
          set(s ${dir}/${s})
        endif()
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${s})
        string(APPEND text "file ${t} ${rel}\n")
      endforeach()
    endif()
    set(linked "")
    set(public "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(linked ${t} LINK_LIBRARIES)
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    foreach(d IN LISTS iface)
      # A dependency on a library that may not exist yet counts when it does.
      if(d MATCHES "^\\$<TARGET_NAME_IF_EXISTS:(.*)>$")
        if(TARGET ${CMAKE_MATCH_1})
          set(d ${CMAKE_MATCH_1})
        else()
          continue()
        endif()
      endif()
      if(NOT d MATCHES "^\\$<")
        list(APPEND public ${d})
        string(APPEND text "dep ${t} PUBLIC ${d}\n")
      endif()
    endforeach()
    foreach(d IN LISTS linked)
      if(d MATCHES "^\\$<TARGET_NAME_IF_EXISTS:(.*)>$")
        if(TARGET ${CMAKE_MATCH_1})
          set(d ${CMAKE_MATCH_1})
        else()
          continue()
        endif()
      endif()
      if(NOT d MATCHES "^\\$<" AND NOT d IN_LIST public)
        string(APPEND text "dep ${t} PRIVATE ${d}\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${path}.new "${text}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
endfunction()
