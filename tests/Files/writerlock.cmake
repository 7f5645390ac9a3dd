tsl_add_test(test_writer_lock SOURCES WriterLockTest.cpp LIBS tessaly_files LABELS sdk)
