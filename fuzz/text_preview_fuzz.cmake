include(${CMAKE_CURRENT_LIST_DIR}/library_preview_target.cmake)
