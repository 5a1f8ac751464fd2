# The view tests declare a small QObject of their own; the structure test reads the
# exported document back with an HTML parser.
set_target_properties(documents_tests PROPERTIES AUTOMOC ON)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
target_link_libraries(documents_tests PRIVATE PkgConfig::GUMBO)
