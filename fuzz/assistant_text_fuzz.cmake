# The offline assistant's text operations and the records they read, built into the target,
# instrumented.
file(GLOB ASSISTANT_TEXT_RECORD_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/records/*.cpp)
target_sources(${name} PRIVATE ${ASSISTANT_TEXT_RECORD_SOURCES}
  ${PROJECT_SOURCE_DIR}/app/assistant/local_assistant_engine.cpp
  ${PROJECT_SOURCE_DIR}/app/assistant/local_assistant_tables.cpp)
set_target_properties(${name} PROPERTIES AUTOMOC ON)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Network Qt6::Qml Boost::json)
