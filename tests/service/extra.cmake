# The service tests start the real service program.
add_dependencies(service_tests brelt-service)
# A throw-away certificate for the https tests.
target_link_libraries(service_tests PRIVATE OpenSSL::Crypto)
