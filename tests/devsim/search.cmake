# The simulator's answer to a search: the search broadcasts, so only through
# the namespace wrapper, with the program started inside the namespace.
if(TARGET tessaly-devsim)
  add_executable(test_devsim_search ${CMAKE_CURRENT_LIST_DIR}/SearchTest.cpp)
  target_link_libraries(test_devsim_search PRIVATE Tessaly devsim GTest::gtest Threads::Threads)
  target_include_directories(test_devsim_search PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME DevsimSearch
    COMMAND ${CMAKE_SOURCE_DIR}/tests/netns/netns_run.sh $<TARGET_FILE:test_devsim_search>
            $<TARGET_FILE:tessaly-devsim>)
  set_tests_properties(DevsimSearch PROPERTIES LABELS devsim SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
