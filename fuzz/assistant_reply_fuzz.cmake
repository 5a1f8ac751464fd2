# The message renderer's own source is built into the target, instrumented; cmark-gfm is the
# system's.
pkg_check_modules(CMARK_GFM REQUIRED IMPORTED_TARGET libcmark-gfm)
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app/assistant/assistant_reply_markdown.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(${name} PRIVATE Qt6::Core PkgConfig::CMARK_GFM)
