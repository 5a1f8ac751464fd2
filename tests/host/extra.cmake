# The host program is not a library: its sources (all but the entry point) are compiled
# into the test program.
target_sources(host_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/host/desktop_services.cpp
  ${PROJECT_SOURCE_DIR}/host/pdf_render_process.cpp
  ${PROJECT_SOURCE_DIR}/host/pdf_renderer.cpp
  ${PROJECT_SOURCE_DIR}/host/team_files_dialog.cpp)
target_include_directories(host_tests PRIVATE ${PROJECT_SOURCE_DIR}/host)
target_link_libraries(host_tests PRIVATE Qt6::Pdf Qt6::Quick Qt6::Qml Qt6::Concurrent)
# Renders run in the render program, found beside the test program.
add_dependencies(host_tests brelt-pdf-render)
