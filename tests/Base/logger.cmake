tsl_add_test(test_logger
  SOURCES LoggerTest.cpp LogFormatTest.cpp LogWriterTest.cpp LogFilesTest.cpp
  LIBS tessaly_internal LABELS sdk)
