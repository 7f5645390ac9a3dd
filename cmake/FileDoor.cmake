# Every file call of the SDK and the desktop program goes through the files
# library: checked at each build that touches a source of sdk/ or gui/, on
# the sources' text first and then on what every compiled object outside the
# files library calls, and by the test suite (tests/FileDoor).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(TSL_FILE_DOOR_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_file_door.py)
  set(TSL_FILE_SYMBOLS_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_file_symbols.py)
  set(TSL_FILE_DOOR_EXCEPTIONS ${CMAKE_CURRENT_LIST_DIR}/FileDoorExceptions.txt)
  # The kinds of call both checks read.
  set(TSL_FILE_DOOR_KINDS ${CMAKE_CURRENT_LIST_DIR}/file_door.py)
  file(GLOB_RECURSE TSL_FILE_DOOR_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/sdk/* ${CMAKE_SOURCE_DIR}/gui/*)
  set(TSL_FILE_DOOR_STAMP ${CMAKE_BINARY_DIR}/file-door.checked)
  add_custom_command(OUTPUT ${TSL_FILE_DOOR_STAMP}
    COMMAND ${Python3_EXECUTABLE} ${TSL_FILE_DOOR_CHECK} ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${TSL_FILE_DOOR_STAMP}
    DEPENDS ${TSL_FILE_DOOR_CHECK} ${TSL_FILE_DOOR_KINDS} ${TSL_FILE_DOOR_EXCEPTIONS}
      ${CMAKE_CURRENT_LIST_DIR}/FilesLibrary.cmake ${TSL_FILE_DOOR_SOURCES}
    COMMENT "Checking that every file call goes through the files library"
    VERBATIM)
  add_custom_target(file_door ALL DEPENDS ${TSL_FILE_DOOR_STAMP})

  # Every target of sdk/ and gui/ that compiles sources of its own, but the
  # files library (the shared library and the tests' archive are made of the
  # object libraries' objects).
  set(TSL_FILE_DOOR_TARGETS)
  get_property(folders DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  list(FILTER folders INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/(sdk|gui)$")
  foreach(folder ${folders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(sources ${target} SOURCES)
      if(target STREQUAL "tessaly_files" OR NOT type MATCHES "^(OBJECT_LIBRARY|STATIC_LIBRARY|EXECUTABLE)$"
         OR sources MATCHES "^\\$<TARGET_OBJECTS:")
        continue()
      endif()
      list(APPEND TSL_FILE_DOOR_TARGETS ${target})
    endforeach()
  endforeach()
  set(objects)
  foreach(target ${TSL_FILE_DOOR_TARGETS})
    list(APPEND objects "$<TARGET_OBJECTS:${target}>")
  endforeach()
  set(TSL_FILE_DOOR_OBJECTS ${CMAKE_BINARY_DIR}/file-door-objects.txt)
  file(GENERATE OUTPUT ${TSL_FILE_DOOR_OBJECTS} CONTENT "$<JOIN:${objects},\n>\n")
  set(TSL_FILE_SYMBOLS_STAMP ${CMAKE_BINARY_DIR}/file-symbols.checked)
  add_custom_command(OUTPUT ${TSL_FILE_SYMBOLS_STAMP}
    COMMAND ${Python3_EXECUTABLE} ${TSL_FILE_SYMBOLS_CHECK} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
      --objects-from ${TSL_FILE_DOOR_OBJECTS}
    COMMAND ${CMAKE_COMMAND} -E touch ${TSL_FILE_SYMBOLS_STAMP}
    DEPENDS ${TSL_FILE_SYMBOLS_CHECK} ${TSL_FILE_DOOR_KINDS} ${TSL_FILE_DOOR_EXCEPTIONS} ${objects}
      ${TSL_FILE_DOOR_OBJECTS}
    COMMENT "Checking that no compiled object calls a file outside the files library"
    VERBATIM)
  add_custom_target(file_symbols ALL DEPENDS ${TSL_FILE_SYMBOLS_STAMP})
  add_dependencies(file_symbols file_door ${TSL_FILE_DOOR_TARGETS})
endif()
