# The forward runs against the real service program and our test model server.
target_sources(assistant_request_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/service_process.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/two_accounts.cpp)
target_compile_definitions(assistant_request_bench PRIVATE BRELT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
target_link_libraries(assistant_request_bench PRIVATE brelt_service_core)
add_dependencies(assistant_request_bench brelt-service)
