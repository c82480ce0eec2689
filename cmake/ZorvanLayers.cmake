# Shared settings for every target, and the one way a layer and its tests are declared.
#
# Layers pick up their sources by globbing, so adding a file to a layer never needs a CMake edit;
# the dependency direction lives only in the zorvan_layer() calls.

set(ZORVAN_WARNINGS -Wall -Wextra -Wpedantic)
set(ZORVAN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

if(ZORVAN_SANITIZE)
  add_compile_options(${ZORVAN_SANITIZER_FLAGS})
  add_link_options(${ZORVAN_SANITIZER_FLAGS})
endif()

# zorvan_layer(<name> [DEPS <targets>...] [EXCLUDE <regex>]): a library from the .cpp files of the current
# folder but those whose path matches EXCLUDE, or a header-only interface while the folder has none.
function(zorvan_layer name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${ZORVAN_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zorvan_tests(<name> LIBS <targets>...): one GoogleTest executable from the *.cpp files of the
# current folder plus tests/support, registered with ctest. Nothing happens while the folder is empty.
function(zorvan_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${ZORVAN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zorvan_test_support GTest::gtest_main GTest::gmock)
  # Under Wine the first listing of a fresh checkout also makes the Wine prefix, which has taken more than
  # a minute on a busy machine.
  set(discovery_timeout 60)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery_timeout 600)
  endif()
  # One variable per property: a ";" inside a property value would be taken as a list separator.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${discovery_timeout}
    PROPERTIES ENVIRONMENT "ZORVAN_BUILD_DIR=${PROJECT_BINARY_DIR}"
               ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
endfunction()
