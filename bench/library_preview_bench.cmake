# The sample .docx is written with the tests' ZIP writer.
find_package(ZLIB REQUIRED)
target_link_libraries(library_preview_bench PRIVATE ZLIB::ZLIB)
target_include_directories(library_preview_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
