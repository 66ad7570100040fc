# Holds every place that names the version to the project's version, the
# one in project() of CMakeLists.txt:
#
#   cmake -DVERSION=<PROJECT_VERSION> -DSOURCE=<source dir> -DFRAMEPOKE=<program>
#         -DFRAMEPOKE_COST=<program> -DFRAMEPOKE_PLAY=<program> -P version_test.cmake
#
# The banner of framepoke's help, framepoke-cost's and framepoke-play's
# --version, the .TH lines of the manual pages and the newest entry of CHANGELOG.
set(failures "")
macro(expect what wanted got)
  if(NOT "${got}" STREQUAL "${wanted}")
    string(APPEND failures "${what}:\n  expected: ${wanted}\n  found:    ${got}\n")
  endif()
endmacro()

execute_process(COMMAND ${FRAMEPOKE} OUTPUT_VARIABLE help RESULT_VARIABLE status)
expect("exit status of framepoke without arguments" 0 "${status}")
string(REGEX MATCH "[^\n]*Version[^\n]*" banner_line "${help}")
expect("framepoke's banner" "framepoke - Frame Poke Builder - Version ${VERSION}" "${banner_line}")

execute_process(COMMAND ${FRAMEPOKE_COST} --version OUTPUT_VARIABLE cost_version
                RESULT_VARIABLE status)
expect("exit status of framepoke-cost --version" 0 "${status}")
string(REGEX REPLACE "\n$" "" cost_version "${cost_version}")
expect("framepoke-cost --version" "framepoke-cost (framepoke) ${VERSION}" "${cost_version}")

execute_process(COMMAND ${FRAMEPOKE_PLAY} --version OUTPUT_VARIABLE play_version
                RESULT_VARIABLE status)
expect("exit status of framepoke-play --version" 0 "${status}")
string(REGEX REPLACE "\n$" "" play_version "${play_version}")
expect("framepoke-play --version" "framepoke-play (framepoke) ${VERSION}" "${play_version}")

foreach(page framepoke framepoke-cost framepoke-play)
  file(STRINGS ${SOURCE}/doc/${page}.1 th REGEX "^\\.TH ")
  string(REGEX REPLACE "^\\.TH [^ ]+ 1 [^ ]+ \"([^\"]*)\".*$" "\\1" footer "${th}")
  expect("the version doc/${page}.1 names (.TH)" "framepoke ${VERSION}" "${footer}")
endforeach()

file(STRINGS ${SOURCE}/CHANGELOG first LIMIT_COUNT 1)
string(REGEX REPLACE "^framepoke \\(([^)]*)\\).*$" "\\1" newest "${first}")
expect("the newest CHANGELOG entry" "${VERSION}" "${newest}")

if(failures)
  message(FATAL_ERROR "not version ${VERSION} everywhere:\n${failures}")
endif()
message(STATUS "version ${VERSION} everywhere")
