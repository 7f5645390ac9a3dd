tsl_add_test(test_logout_race SOURCES LogoutRaceTest.cpp LIBS tessaly_internal devsim LABELS sdk)
