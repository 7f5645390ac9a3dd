add_test(NAME RequestRows.AWrongRecordDoesNotCompile
  COMMAND ${CMAKE_COMMAND}
    -DCOMPILER=${CMAKE_CXX_COMPILER}
    -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/rows/Records.cpp
    "-DINCLUDES=${CMAKE_SOURCE_DIR}/sdk;${CMAKE_SOURCE_DIR}/sdk/include"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/rows/check.cmake)
set_tests_properties(RequestRows.AWrongRecordDoesNotCompile PROPERTIES LABELS sdk)

# Every row of the SDK, held to the secrets its records declare; and the walk
# itself, shown rows whose records leave passwords undeclared.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(walk ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/rows/secrets.py --compiler ${CMAKE_CXX_COMPILER}
    --include ${CMAKE_SOURCE_DIR}/sdk --include ${CMAKE_SOURCE_DIR}/sdk/include)
  add_test(NAME RequestRows.EveryPasswordFieldIsDeclaredSecret COMMAND ${walk} ${CMAKE_SOURCE_DIR}/sdk)
  add_test(NAME RequestRows.AnUndeclaredPasswordFieldIsNamed
    COMMAND ${walk} ${CMAKE_CURRENT_SOURCE_DIR}/rows/undeclared)
  set_tests_properties(RequestRows.AnUndeclaredPasswordFieldIsNamed PROPERTIES
    PASS_REGULAR_EXPRESSION "kListDoors reply FixtureDoorList.doors.0..duressPassword.*kListDoors reply FixtureDoorList.doors.0..releaseCode.*kListDoors reply FixtureDoorList.doors.0..superPwd.*kListDoors request FixtureAccount.adminPassword.*kListDoors request FixtureAccount.pin.*kReadDoor reply FixtureDoor.releaseCode.*kReadDoor reply FixtureDoor.superPwd.*kWriteAccount request FixtureAccount.adminPassword.*kWriteAccount request FixtureAccount.pin"
    FAIL_REGULAR_EXPRESSION "FixtureDoor.duressPassword|eventCode|does not build")
  set_tests_properties(RequestRows.EveryPasswordFieldIsDeclaredSecret RequestRows.AnUndeclaredPasswordFieldIsNamed
    PROPERTIES LABELS sdk)
endif()
