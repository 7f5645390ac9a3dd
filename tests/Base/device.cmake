tsl_add_test(test_device SOURCES DeviceTest.cpp LIBS tessaly_internal devsim LABELS sdk)
tsl_add_test(test_callback_slot SOURCES CallbackSlotTest.cpp LIBS tessaly_internal LABELS sdk)
tsl_add_test(test_device_parts
  SOURCES HeartbeatTest.cpp RemovalClaimTest.cpp EventQueueTest.cpp
  LIBS tessaly_internal LABELS sdk)

# Every row of the families' row headers, read from the headers themselves:
# the test that holds each row with a secret to a case of its own then walks
# a row added there without anyone listing it.
file(GLOB TSL_ROW_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sdk/*/*Rows.h)
set(TSL_ROW_INCLUDES "")
set(TSL_ROW_NAMES "")
foreach(header ${TSL_ROW_HEADERS})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(RELATIVE_PATH included ${CMAKE_SOURCE_DIR}/sdk ${header})
  string(APPEND TSL_ROW_INCLUDES "#include \"${included}\"\n")
  file(STRINGS ${header} lines REGEX "^(namespace [a-z]+ {|constexpr auto k[A-Za-z0-9_]+ = kRows\\.)")
  set(space "")
  foreach(line ${lines})
    if(line MATCHES "^namespace ([a-z]+) {")
      set(space ${CMAKE_MATCH_1})
    elseif(line MATCHES "^constexpr auto (k[A-Za-z0-9_]+) = ")
      list(APPEND TSL_ROW_NAMES "tsl::${space}::${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(JOIN TSL_ROW_NAMES ", \\\n    " TSL_ROW_LIST)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/rows/FamilyRows.inc CONTENT
"// Made by tests/Base/device.cmake from the row headers of sdk/.
@TSL_ROW_INCLUDES@
#define TSL_FAMILY_ROWS \\
    @TSL_ROW_LIST@
" @ONLY)
target_include_directories(test_device PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/rows)
