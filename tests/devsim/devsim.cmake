tsl_add_test(test_devsim SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimServerTest.cpp LIBS devsim LABELS devsim)

if(TARGET tessaly-devsim)
  # Every device that --all names listens, whatever the families are.
  add_test(NAME devsim_program
    COMMAND ${CMAKE_COMMAND} -DDEVSIM=$<TARGET_FILE:tessaly-devsim> -P ${CMAKE_CURRENT_LIST_DIR}/program/check.cmake)
  set_tests_properties(devsim_program PROPERTIES LABELS devsim)
endif()
