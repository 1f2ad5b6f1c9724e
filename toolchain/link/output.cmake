# The linker's outputs: link map, S-records and Intel hex, IEEE 695 files, and
# the call-graph pass whose levels the map and the object output print.
target_sources(velmora_link PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hexout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/callgraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mapfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ieeeout.cpp)

velmora_test(linkout_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/hexout_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/callgraph_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/mapfile_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/ieeeout_test.cpp
  # The formats library's image reader reads the absolute output back.
  LIBS velmora_link velmora_formats
  LABELS link)
