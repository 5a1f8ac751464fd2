# Hand-made ZIP fixtures deflate their entries with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(library_tests PRIVATE ZLIB::ZLIB)
# The fuzz targets' corpora (seeds and every input that ever failed) are replayed here.
target_include_directories(library_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
