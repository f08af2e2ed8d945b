# Every folder of sources is one static library made from the .cpp files found in it, so
# adding a file needs no edit here. A folder with no sources yet is an interface library.
#
#   quorvel_module(<target> <folder> [QT] [RECURSE [EXCLUDE <subfolders...>]] [DEPS <targets...>])
#   (QT: runs moc; RECURSE: the folder's subfolders belong to the same library, but those
#   named after EXCLUDE, which are libraries or programs of their own)
function(quorvel_module target folder)
  cmake_parse_arguments(ARG "QT;RECURSE" "" "DEPS;EXCLUDE" ${ARGN})
  set(glob GLOB)
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${excluded}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(ARG_QT)
      file(${glob} headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.hpp)
      foreach(excluded ${ARG_EXCLUDE})
        list(FILTER headers EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${excluded}/")
      endforeach()
      target_sources(${target} PRIVATE ${headers})
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A place tests run in, other than the plain one every GoogleTest case gets (a throw-away home
# and a private session bus): a private X display, a sound server, a keyring... COMMAND runs
# the test program named after it; ENVIRONMENT, TIMEOUT and SKIP_RETURN_CODE are its entry's.
#
#   quorvel_test_environment(<name> COMMAND <words...> [ENVIRONMENT <vars...>] [TIMEOUT <s>]
#                            [SKIP_RETURN_CODE <code>])
function(quorvel_test_environment name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SKIP_RETURN_CODE" "COMMAND;ENVIRONMENT" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUORVEL_TEST_ENVIRONMENTS ${name})
  set_property(GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENT_${name}_COMMAND "${ARG_COMMAND}")
  set_property(GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENT_${name}_VARIABLES "${ARG_ENVIRONMENT}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_property(GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENT_${name}_TIMEOUT ${ARG_TIMEOUT})
  set_property(GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENT_${name}_SKIP "${ARG_SKIP_RETURN_CODE}")
endfunction()

# The CTest entry `entry` that runs `program` (a target) whole inside `environment`, labelled
# with the environment's name (`ctest -L <environment>`).
function(quorvel_test_in_environment entry program environment)
  get_property(known GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENTS)
  if(NOT environment IN_LIST known)
    message(FATAL_ERROR "${entry}: no test environment named ${environment} (known: ${known})")
  endif()
  get_property(command GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENT_${environment}_COMMAND)
  get_property(variables GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENT_${environment}_VARIABLES)
  get_property(timeout GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENT_${environment}_TIMEOUT)
  get_property(skip GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENT_${environment}_SKIP)
  add_test(NAME ${entry} COMMAND ${command} $<TARGET_FILE:${program}>)
  set_tests_properties(${entry} PROPERTIES
    ENVIRONMENT "QUORVEL_LOG_STDERR=0;${variables}" TIMEOUT ${timeout} LABELS ${environment})
  if(skip)
    set_tests_properties(${entry} PROPERTIES SKIP_RETURN_CODE ${skip})
  endif()
endfunction()

# One GoogleTest executable for one folder of tests, every case a CTest entry of its own, as on
# a machine of its own (a throw-away home, a private session bus). The cases that need more
# live in a subfolder named after their test environment (quorvel_test_environment): each such
# subfolder is a program of its own, `<target>_<environment>`, run whole inside it as the entry
# `<target without _tests>_<environment>`. So a case lands in its environment by where it lives.
#
#   quorvel_test_suite(<target> <folder> [QT] [DEPS <targets...>] [SHARED <files...>])
#   (SHARED: files named from the top of the tree, such as a main or a Q_OBJECT stand-in,
#   that every program of the folder builds)
function(quorvel_test_suite target folder)
  cmake_parse_arguments(ARG "QT" "" "DEPS;SHARED" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(TRANSFORM ARG_SHARED PREPEND ${CMAKE_SOURCE_DIR}/)
  if(sources)
    quorvel_test_program(${target} "${sources};${ARG_SHARED}" "${ARG_DEPS}" ${ARG_QT})
    # Every case runs as on a machine of its own: a throw-away home, a private session bus.
    set_target_properties(${target} PROPERTIES
      CROSSCOMPILING_EMULATOR "sh;${CMAKE_SOURCE_DIR}/tests/support/hermetic.sh")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QUORVEL_LOG_STDERR=0")
    # Every folder's program, for the entries that run some of each program's cases again.
    set_property(GLOBAL APPEND PROPERTY QUORVEL_TEST_SUITES ${target})
  endif()
  get_property(environments GLOBAL PROPERTY QUORVEL_TEST_ENVIRONMENTS)
  string(REGEX REPLACE "_tests$" "" stem ${target})
  foreach(environment ${environments})
    file(GLOB environment_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/${environment}/*.cpp)
    if(environment_sources)
      quorvel_test_program(${target}_${environment} "${environment_sources};${ARG_SHARED}" "${ARG_DEPS}" ${ARG_QT})
      quorvel_test_in_environment(${stem}_${environment} ${target}_${environment} ${environment})
    endif()
  endforeach()
endfunction()

function(quorvel_test_program target sources deps qt)
  list(REMOVE_DUPLICATES sources)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${deps} quorvel_test_printers GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    QUORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QUORVEL_RESOURCE_DIR="${QUORVEL_RESOURCE_DIR}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
  if(qt)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# A libFuzzer target (clang only), run for a bounded time by the test script.
#
#   quorvel_fuzzer(<name> <source> DEPS <targets...>)   builds bin/fuzz/fuzz_<name>
function(quorvel_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT QUORVEL_BUILD_FUZZERS)
    return()
  endif()
  add_executable(fuzz_${name} ${CMAKE_SOURCE_DIR}/${source})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fuzz)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers fuzz_${name})
endfunction()
