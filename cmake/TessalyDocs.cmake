# The SDK reference, built from the public headers by `cmake --build build
# --target docs` into build/docs/html. Not part of the default build, and
# only where doxygen is installed.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(TSL_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/Doxyfile.in ${TSL_DOCS_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${TSL_DOCS_DIR}/html
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${TSL_DOCS_DIR}/xml
    COMMAND ${DOXYGEN_EXECUTABLE} ${TSL_DOCS_DIR}/Doxyfile
    WORKING_DIRECTORY ${TSL_DOCS_DIR}
    COMMENT "SDK reference in ${TSL_DOCS_DIR}/html"
    VERBATIM)
endif()
