# cmake -DCOMPILER=... -DLIST=FamilyList.h -DWORK=dir -DPARTS=name|source|dir,dir;... -P check.cmake
# Each part must build over the list as it is, and must not build over the
# same list with one family more (its entry and its code, nothing else),
# for the want of that family's traits, named in the error.
set(entry Seventh)

file(READ ${LIST} list)
# The entry after the last, and its code after the last one's.
string(REGEX REPLACE "(enum class Family : [a-z0-9_]+ {[^}]*)};" "\\1    ${entry},\n};" longer "${list}")
string(REPLACE "    }\n    return 0;\n}"
  "        case Family::${entry}:\n            return TypeCode(Family{}) + static_cast<int32_t>(Family::${entry});\n    }\n    return 0;\n}"
  longer "${longer}")
string(REGEX MATCHALL "${entry}" mentions "${longer}")
list(LENGTH mentions mentioned)
if(NOT mentioned EQUAL 3)
  message(FATAL_ERROR "the list no longer reads as this test adds an entry to it (enum class Family, then TypeCode's switch)")
endif()
# The headers beside the list come along, so that one of them that includes
# the list reads the longer one.
get_filename_component(folder ${LIST} DIRECTORY)
file(GLOB beside ${folder}/*.h)
file(COPY ${beside} DESTINATION ${WORK}/Families)
file(WRITE ${WORK}/Families/FamilyList.h "${longer}")

foreach(part ${PARTS})
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 dirs)
  string(REPLACE "," ";" dirs "${dirs}")
  set(flags -std=c++17 -fsyntax-only -fPIC -Werror=switch)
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
