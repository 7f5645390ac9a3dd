# cmake -DCOMPILER=... -DSOURCE=... -DINCLUDES=a;b -P check.cmake
# The snippet with its own records must build, and each wrong case must fail
# for the reason its line names ("fails with: REGEX"; by default the want of
# a matching request), not for any other error.
set(flags -std=c++17 -fsyntax-only)
foreach(dir ${INCLUDES})
  list(APPEND flags -I${dir})
endforeach()

execute_process(COMMAND ${COMPILER} ${flags} ${SOURCE}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "requests with their own records do not build:\n${errors}")
endif()

file(STRINGS ${SOURCE} cases REGEX "^#(el)?if WRONG == [0-9]+")
list(LENGTH cases count)
if(count EQUAL 0)
  message(FATAL_ERROR "no wrong case in ${SOURCE}")
endif()
# A case whose number a formatter moved to the next line would go untried.
# Read whole, since a line ending in a backslash would join the next in a list.
file(READ ${SOURCE} text)
string(REGEX MATCHALL "WRONG ==" mentions "${text}")
list(LENGTH mentions mentioned)
if(NOT mentioned EQUAL count)
  message(FATAL_ERROR "${mentioned} places name a wrong case but ${count} lines read as one; keep each case on one line")
endif()
foreach(line ${cases})
  string(REGEX MATCH "WRONG == ([0-9]+)" _ "${line}")
  set(case ${CMAKE_MATCH_1})
  set(expected "no matching (member )?function")
  if(line MATCHES "fails with: (.*)$")
    set(expected "${CMAKE_MATCH_1}")
  endif()
  execute_process(COMMAND ${COMPILER} ${flags} -DWRONG=${case} ${SOURCE}
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(result EQUAL 0)
    message(FATAL_ERROR "wrong case ${case} builds")
  endif()
  if(NOT errors MATCHES "${expected}")
    message(FATAL_ERROR "wrong case ${case} fails for another reason than \"${expected}\":\n${errors}")
  endif()
endforeach()
