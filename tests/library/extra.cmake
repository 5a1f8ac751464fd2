# Hand-made ZIP fixtures deflate their entries with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(library_tests PRIVATE ZLIB::ZLIB)
# The fuzz targets' corpora (seeds and every input that ever failed) are replayed here.
target_include_directories(library_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
# The view tests talk to the host's own PDF renderer over the desktop channel.
target_sources(library_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/host/desktop_services.cpp
  ${PROJECT_SOURCE_DIR}/host/pdf_render_process.cpp
  ${PROJECT_SOURCE_DIR}/host/pdf_renderer.cpp
  ${PROJECT_SOURCE_DIR}/host/team_files_dialog.cpp)
target_include_directories(library_tests PRIVATE ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/tests/host)
target_link_libraries(library_tests PRIVATE Qt6::Pdf Qt6::Quick Qt6::Qml Qt6::Concurrent)
# Renders run in the render program, found beside the test program.
add_dependencies(library_tests brelt-pdf-render)
