# cmake -DLIST=FamilyList.h -DINCLUDE=sdk/include -P umbrella.cmake
# Nothing in the project includes Tessaly.h for a family's sake, so a family
# left out of it would go unseen: each entry of the list must have its public
# header Tsl<Entry>.h, and Tessaly.h must include it.
file(READ ${LIST} list)
if(NOT list MATCHES "enum class Family : [a-z0-9_]+ {([^}]*)}")
  message(FATAL_ERROR "the list no longer reads as enum class Family { ... }")
endif()
string(REGEX REPLACE "//[^\n]*" "" entries "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" entries "${entries}")
list(LENGTH entries count)
if(count EQUAL 0)
  message(FATAL_ERROR "no family found in ${LIST}")
endif()
file(READ ${INCLUDE}/Tessaly.h umbrella)
foreach(entry ${entries})
  if(NOT EXISTS ${INCLUDE}/Tsl${entry}.h)
    message(SEND_ERROR "the family ${entry} has no public header Tsl${entry}.h")
  endif()
  if(NOT umbrella MATCHES "(^|\n)#include \"Tsl${entry}\\.h\"")
    message(SEND_ERROR "Tessaly.h does not include Tsl${entry}.h, the family ${entry}'s header")
  endif()
endforeach()
message(STATUS "Tessaly.h includes the headers of ${count} families")
