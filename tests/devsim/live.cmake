tsl_add_test(test_devsim_live SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveEventsTest.cpp
  LIBS Tessaly devsim devsim_plausible LABELS devsim)
