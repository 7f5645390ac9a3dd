add_test(NAME RequestRows.AWrongRecordDoesNotCompile
  COMMAND ${CMAKE_COMMAND}
    -DCOMPILER=${CMAKE_CXX_COMPILER}
    -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/rows/Records.cpp
    "-DINCLUDES=${CMAKE_SOURCE_DIR}/sdk;${CMAKE_SOURCE_DIR}/sdk/include"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/rows/check.cmake)
set_tests_properties(RequestRows.AWrongRecordDoesNotCompile PROPERTIES LABELS sdk)
