# The files library's sources, named once for the SDK (sdk/CMakeLists.txt) and
# for the fuzz build, which compiles them again with its own flags.
set(TSL_FILES Owners NoReplace PathWalk ReplacingFile ReadingFile NothingAt MoveAside OwnFolder WriterLock SizeLimit)
get_filename_component(tsl_files_folder ${CMAKE_CURRENT_LIST_DIR}/../sdk/Files ABSOLUTE)
set(TSL_FILES_SOURCES ${TSL_FILES})
list(TRANSFORM TSL_FILES_SOURCES PREPEND ${tsl_files_folder}/)
list(TRANSFORM TSL_FILES_SOURCES APPEND .cpp)
