# The offline assistant's text operations and the records they read, built into the target,
# instrumented.
file(GLOB ASSISTANT_TEXT_RECORD_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/records/*.cpp)
target_sources(${name} PRIVATE ${ASSISTANT_TEXT_RECORD_SOURCES}
  ${PROJECT_SOURCE_DIR}/app/assistant/local_assistant_engine.cpp
  ${PROJECT_SOURCE_DIR}/app/assistant/local_assistant_tables.cpp
  ${PROJECT_SOURCE_DIR}/app/assistant/local_intent.cpp)
set_target_properties(${name} PROPERTIES AUTOMOC ON)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
# The engine reads long name lists on the program's worker pool.
target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Concurrent Qt6::Network Qt6::Qml QCoro6::Core Boost::json)
