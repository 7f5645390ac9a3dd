# Every file call of the SDK and the desktop program goes through the files
# library: checked at each build that touches a source of sdk/ or gui/, and
# by the test suite (tests/FileDoor).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(TSL_FILE_DOOR_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_file_door.py)
  file(GLOB_RECURSE TSL_FILE_DOOR_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/sdk/*.c ${CMAKE_SOURCE_DIR}/sdk/*.cc ${CMAKE_SOURCE_DIR}/sdk/*.cpp
    ${CMAKE_SOURCE_DIR}/sdk/*.h ${CMAKE_SOURCE_DIR}/sdk/*.hpp
    ${CMAKE_SOURCE_DIR}/gui/*.c ${CMAKE_SOURCE_DIR}/gui/*.cc ${CMAKE_SOURCE_DIR}/gui/*.cpp
    ${CMAKE_SOURCE_DIR}/gui/*.h ${CMAKE_SOURCE_DIR}/gui/*.hpp)
  set(TSL_FILE_DOOR_STAMP ${CMAKE_BINARY_DIR}/file-door.checked)
  add_custom_command(OUTPUT ${TSL_FILE_DOOR_STAMP}
    COMMAND ${Python3_EXECUTABLE} ${TSL_FILE_DOOR_CHECK} ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${TSL_FILE_DOOR_STAMP}
    DEPENDS ${TSL_FILE_DOOR_CHECK} ${CMAKE_CURRENT_LIST_DIR}/FileDoorExceptions.txt
      ${CMAKE_CURRENT_LIST_DIR}/FilesLibrary.cmake ${TSL_FILE_DOOR_SOURCES}
    COMMENT "Checking that every file call goes through the files library"
    VERBATIM)
  add_custom_target(file_door ALL DEPENDS ${TSL_FILE_DOOR_STAMP})
endif()
