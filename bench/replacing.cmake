tsl_add_bench(bench_replacing SOURCES bench_replacing.cpp LIBS tessaly_files)
