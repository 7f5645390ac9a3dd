# cmake -DCOMPILER=... -DFLAGS=a;b -DLIST=FamilyList.h -DSDK=sdk -DWORK=dir -DGUARD=gap|case -P guards.cmake
# The list guards itself: a code that leaves a gap, and an entry without its
# case in TypeCode, each stop the build of whatever includes the list, with
# the project's own flags, where they would otherwise pass unseen (a code
# past a gap is found for the code before it; an entry without a code ends
# the list before it, the family silently absent).
include(${CMAKE_CURRENT_LIST_DIR}/longer_list.cmake)
set(entry Seventh)
if(GUARD STREQUAL "gap")
  longer_list(${LIST} ${WORK} ${entry} "return TypeCode(Family{}) + static_cast<int32_t>(Family::${entry}) + 1;")
  set(expected "numbered from 0 without a gap")
elseif(GUARD STREQUAL "case")
  longer_list(${LIST} ${WORK} ${entry} "")
  set(expected "enumeration value [^ ]*${entry}[^ ]* not handled in switch")
else()
  message(FATAL_ERROR "no guard ${GUARD}")
endif()
file(WRITE ${WORK}/src/uses_the_list.cpp
  "#include \"Families/FamilyList.h\"\nint main() { return static_cast<int>(tsl::kFamilyCount); }\n")
set(flags -std=c++17 -fsyntax-only -I${SDK}/include ${FLAGS})

execute_process(COMMAND ${COMPILER} ${flags} -I${SDK} ${WORK}/src/uses_the_list.cpp
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the list as it is does not build:\n${errors}")
endif()
execute_process(COMMAND ${COMPILER} -I${WORK} ${flags} ${WORK}/src/uses_the_list.cpp
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "a list with ${entry} builds (${GUARD})")
endif()
if(NOT errors MATCHES "${expected}")
  message(FATAL_ERROR "the list fails for another reason than \"${expected}\":\n${errors}")
endif()
