tsl_add_test(test_device SOURCES DeviceTest.cpp LIBS tessaly_internal devsim LABELS sdk)
tsl_add_test(test_callback_slot SOURCES CallbackSlotTest.cpp LIBS tessaly_internal LABELS sdk)
tsl_add_test(test_device_parts
  SOURCES HeartbeatTest.cpp RemovalClaimTest.cpp EventQueueTest.cpp
  LIBS tessaly_internal LABELS sdk)
