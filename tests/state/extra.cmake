# The crash test starts this program, kills it in the middle of its writes and loads what
# it left behind.
add_executable(state_write_burst ${CMAKE_CURRENT_LIST_DIR}/write_burst_helper.cxx
  ${CMAKE_CURRENT_LIST_DIR}/../support/state_seed.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/write_burst_helper.cxx PROPERTIES LANGUAGE CXX)
target_include_directories(state_write_burst PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(state_write_burst PRIVATE app brelt_warnings)
add_dependencies(state_tests state_write_burst)

# The workspace snapshot fuzz target's corpus (seeds and every input that ever failed) is
# replayed here.
target_include_directories(state_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
