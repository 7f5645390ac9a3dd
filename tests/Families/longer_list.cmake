# longer_list(LIST WORK ENTRY CASE): writes WORK/Families/ with the headers
# beside LIST and a FamilyList.h with one entry more, ENTRY, after the last;
# CASE is the body of its case in TypeCode's switch, or empty for no case.
function(longer_list list work entry case)
  file(READ ${list} text)
  string(REGEX REPLACE "(enum class Family : [a-z0-9_]+ {[^}]*)};" "\\1    ${entry},\n};" longer "${text}")
  set(mentioned_at_least 1)
  if(NOT case STREQUAL "")
    string(REPLACE "    }\n    return 0;\n}"
      "        case Family::${entry}:\n            ${case}\n    }\n    return 0;\n}"
      longer "${longer}")
    set(mentioned_at_least 2)
  endif()
  string(REGEX MATCHALL "${entry}" mentions "${longer}")
  list(LENGTH mentions mentioned)
  if(mentioned LESS mentioned_at_least)
    message(FATAL_ERROR "the list no longer reads as this test adds an entry to it (enum class Family, then TypeCode's switch)")
  endif()
  # The headers beside the list come along, so that one of them that includes
  # the list reads the longer one.
  get_filename_component(folder ${list} DIRECTORY)
  file(GLOB beside ${folder}/*.h)
  file(REMOVE_RECURSE ${work}/Families)
  file(COPY ${beside} DESTINATION ${work}/Families)
  file(WRITE ${work}/Families/FamilyList.h "${longer}")
endfunction()
