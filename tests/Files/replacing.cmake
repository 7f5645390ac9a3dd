tsl_add_test(test_replacing_file SOURCES ReplacingFileTest.cpp LIBS tessaly_files LABELS sdk)
tsl_add_test(test_path_walk SOURCES PathWalkTest.cpp LIBS tessaly_files LABELS sdk)
