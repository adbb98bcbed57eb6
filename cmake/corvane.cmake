# corvane_instrument(TARGET): in the fuzz build, a library carries libFuzzer's coverage, so
# that the fuzzers are guided by the code they reach in it and not only by their harness.
function(corvane_instrument target)
  if(CORVANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The layer table (cmake/layers.txt): CORVANE_LAYER_<folder> lists the folders a library
# folder's sources may see, its own first.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt corvane_layer_lines REGEX "^[^#].*:")
foreach(line IN LISTS corvane_layer_lines)
  string(REGEX MATCH "^([^:]+):(.*)$" matched "${line}")
  string(STRIP "${CMAKE_MATCH_2}" below)
  separate_arguments(below UNIX_COMMAND "${below}")
  string(REPLACE "/" "_" key "${CMAKE_MATCH_1}")
  set(CORVANE_LAYER_${key} ${CMAKE_MATCH_1} ${below})
endforeach()

# corvane_layer_view(TARGET FOLDER): the target's sources see the folders the layer table gives
# FOLDER and nothing else, through an include tree of links to them in the build tree; an
# include of a higher layer, in any form, fails with "No such file or directory".
function(corvane_layer_view target folder)
  string(REPLACE "/" "_" key "${folder}")
  if(NOT DEFINED CORVANE_LAYER_${key})
    message(FATAL_ERROR "${folder} has no line in cmake/layers.txt")
  endif()
  set(tree ${CMAKE_BINARY_DIR}/layers/${key})
  # A folder within another that is seen already comes with it.
  set(links)
  foreach(visible IN LISTS CORVANE_LAYER_${key})
    set(covered FALSE)
    foreach(other IN LISTS CORVANE_LAYER_${key})
      string(FIND "${visible}" "${other}/" at)
      if(at EQUAL 0)
        set(covered TRUE)
      endif()
    endforeach()
    if(NOT covered)
      list(APPEND links ${visible})
    endif()
  endforeach()
  set(manifest ${tree}/links.txt)
  if(EXISTS ${manifest})
    file(READ ${manifest} made)
  else()
    set(made "")
  endif()
  if(NOT made STREQUAL "${links}")
    # Removing the tree removes its links, never what they lead to.
    file(REMOVE_RECURSE ${tree})
    foreach(visible IN LISTS links)
      get_filename_component(parent ${tree}/${visible} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${visible} ${tree}/${visible} SYMBOLIC)
    endforeach()
    file(WRITE ${manifest} "${links}")
  endif()
  target_include_directories(${target} PRIVATE ${tree})
endfunction()

# corvane_whole_view(TARGET): tools, tests, benchmarks and fuzz targets include from anywhere.
function(corvane_whole_view target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# corvane_library(NAME DIR [DEPS...]): one static library from every source of a folder, which
# sees the folders its line of the layer table names. A folder inside it with a CMakeLists.txt
# of its own is a library of its own and is left out.
function(corvane_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  file(GLOB_RECURSE nested LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(folder ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  corvane_layer_view(${name} ${dir})
  target_link_libraries(${name} PUBLIC ${ARGN})
  corvane_instrument(${name})
endfunction()

# corvane_tests(NAME DIR [LIBS...]): one GoogleTest binary from every test source of a folder.
function(corvane_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  add_executable(${name} ${sources})
  corvane_whole_view(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} test_main test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             CORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
