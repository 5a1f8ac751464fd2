# The sign-in flow runs against the real local service.
add_dependencies(ui_tests brelt-service)
