# The record readers' own sources are built into the target, instrumented.
file(GLOB STORED_RECORD_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/records/*.cpp)
target_sources(${name} PRIVATE ${STORED_RECORD_SOURCES})
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(${name} PRIVATE Qt6::Core Boost::json)
