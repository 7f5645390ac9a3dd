# cmake -DCOMPILER=... -DSOURCE=... -DINCLUDES=a;b -DCASES=N -P check.cmake
# The snippet with its own records must build, and each wrong case must fail
# for want of a matching request, not for any other error.
set(flags -std=c++17 -fsyntax-only)
foreach(dir ${INCLUDES})
  list(APPEND flags -I${dir})
endforeach()

execute_process(COMMAND ${COMPILER} ${flags} ${SOURCE}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "requests with their own records do not build:\n${errors}")
endif()

foreach(case RANGE 1 ${CASES})
  execute_process(COMMAND ${COMPILER} ${flags} -DWRONG=${case} ${SOURCE}
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(result EQUAL 0)
    message(FATAL_ERROR "wrong case ${case} builds")
  endif()
  if(NOT errors MATCHES "no matching (member )?function")
    message(FATAL_ERROR "wrong case ${case} fails for another reason:\n${errors}")
  endif()
endforeach()
