# The renderer is host code; the host is a program, so its renderer source is compiled in.
target_sources(pdf_render_bench PRIVATE ${PROJECT_SOURCE_DIR}/host/pdf_renderer.cpp)
target_include_directories(pdf_render_bench PRIVATE ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/tests/host)
target_link_libraries(pdf_render_bench PRIVATE Qt6::Pdf Qt6::Concurrent)
