# kivra_library(NAME [FLAT] DIRS <folders...> DEPS <targets...>)
# One library per subsystem, its sources globbed from its folders (headers live beside sources);
# FLAT leaves subfolders out (they are libraries of their own).
function(kivra_library name)
  cmake_parse_arguments(K "FLAT" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  set(glob GLOB_RECURSE)
  if(K_FLAT)
    set(glob GLOB)
  endif()
  foreach(dir ${K_DIRS})
    file(${glob} found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(vis PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(vis INTERFACE)
  endif()
  foreach(dir ${K_DIRS})
    target_include_directories(${name} ${vis} ${CMAKE_SOURCE_DIR}/${dir})
  endforeach()
  target_include_directories(${name} ${vis} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} ${vis} ${K_DEPS})
endfunction()

# kivra_tests(DIR <tests folder> DEPS <targets...> [GAMEDB_ALIAS <test file names...>])
# Every *_test.cpp in the folder becomes its own test program; each test case is its own CTest test.
# The files named under GAMEDB_ALIAS (without ".cpp") point the machine's one game database alias at
# their own databases: CTest runs their cases one at a time, so that none waits out its time limit.
function(kivra_tests)
  cmake_parse_arguments(K "" "DIR" "DEPS;GAMEDB_ALIAS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${K_DIR}/*_test.cpp)
  foreach(src ${test_sources})
    get_filename_component(base ${src} NAME_WE)
    string(REPLACE "/" "_" prefix ${K_DIR})
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${K_DEPS} kivra_test_support kivra_test_main GTest::gtest GTest::gmock)
    set(lock "")
    if(base IN_LIST K_GAMEDB_ALIAS)
      set(lock RESOURCE_LOCK gamedb_alias)
    endif()
    # No test may reach the real reboot or shutdown commands: the test main puts the recorder in place
    # before the first test; CTest also names the file it writes to.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 ${lock}
      ENVIRONMENT "KIVRA_MACHINE_COMMAND_LOG=${CMAKE_BINARY_DIR}/machine-commands.log")
  endforeach()
endfunction()
