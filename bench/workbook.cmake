# The workbook writer alone: appending below a large sheet, and a hostile file.
if(TARGET tessaly_gui_foundation)
  tsl_add_bench(bench_workbook SOURCES bench_workbook.cpp LIBS tessaly_gui_foundation)
endif()
