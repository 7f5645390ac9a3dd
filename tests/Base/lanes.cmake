tsl_add_test(test_event_lanes SOURCES EventLaneTest.cpp LIBS Tessaly devsim LABELS sdk)
# Logs in under a thread limit of its own; run by test_event_lanes.
add_executable(tsl_thread_limit_child ThreadLimitChild.cpp)
target_link_libraries(tsl_thread_limit_child PRIVATE Tessaly Threads::Threads)
target_compile_definitions(test_event_lanes PRIVATE TSL_THREAD_LIMIT_CHILD="$<TARGET_FILE:tsl_thread_limit_child>")
add_dependencies(test_event_lanes tsl_thread_limit_child)
