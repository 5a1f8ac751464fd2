# The service tests start the real service program.
add_dependencies(service_tests brelt-service)
