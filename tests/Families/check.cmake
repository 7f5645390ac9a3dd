# cmake -DCOMPILER=... -DFLAGS=a;b -DLIST=FamilyList.h -DWORK=dir -DPARTS=name|source|dir,dir;... -P check.cmake
# Each part must build over the list as it is, and must not build over the
# same list with one family more (its entry and its code, nothing else),
# for the want of that family's traits, named in the error.
set(entry Seventh)

include(${CMAKE_CURRENT_LIST_DIR}/longer_list.cmake)
# The entry after the last, and its code after the last one's.
longer_list(${LIST} ${WORK} ${entry} "return TypeCode(Family{}) + static_cast<int32_t>(Family::${entry});")

foreach(part ${PARTS})
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 dirs)
  string(REPLACE "," ";" dirs "${dirs}")
  # The project's own flags: what fails here fails its build.
  set(flags -std=c++17 -fsyntax-only -fPIC ${FLAGS})
  foreach(dir ${dirs})
    list(APPEND flags -I${dir})
  endforeach()

  execute_process(COMMAND ${COMPILER} ${flags} ${source} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${name} does not build over the list as it is:\n${errors}")
  endif()
  execute_process(COMMAND ${COMPILER} -I${WORK} ${flags} ${source} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(result EQUAL 0)
    message(FATAL_ERROR "the ${name} builds with a family that has no traits")
  endif()
  if(NOT errors MATCHES "incomplete type[^\n]*Family::${entry}>")
    message(FATAL_ERROR "the ${name} fails for another reason than the new family's missing traits:\n${errors}")
  endif()
  message(STATUS "the ${name} names it")
endforeach()
