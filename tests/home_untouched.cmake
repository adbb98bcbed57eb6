# Runs a test binary whole with a fresh HOME, which must stay empty: the tests' roots, settings
# and caches belong to the run's own folder.
file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${HOME_DIR} --unset=XDG_DATA_HOME --unset=XDG_CONFIG_HOME
          --unset=XDG_CACHE_HOME --unset=XDG_STATE_HOME --unset=CORVANE_ROOT ${BINARY}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BINARY} failed:\n${output}")
endif()
file(GLOB left LIST_DIRECTORIES true ${HOME_DIR}/* ${HOME_DIR}/.*)
file(REMOVE_RECURSE ${HOME_DIR})
if(left)
  message(FATAL_ERROR "the run left ${left} in HOME")
endif()
