# Hand-made ZIP fixtures deflate their entries with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(library_tests PRIVATE ZLIB::ZLIB)
