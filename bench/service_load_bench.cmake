target_link_libraries(service_load_bench PRIVATE brelt_service_core)
# The hostile run starts the service program beside the benchmark.
add_dependencies(service_load_bench brelt-service)
