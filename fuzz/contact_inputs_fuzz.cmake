# The readers' own sources are built into the target, instrumented. The link type is a Qt
# gadget, so the target runs moc.
file(GLOB CONTACT_INPUT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/records/*.cpp)
target_sources(${name} PRIVATE ${CONTACT_INPUT_SOURCES} ${PROJECT_SOURCE_DIR}/app/contacts/contact_protocol.cpp
  ${PROJECT_SOURCE_DIR}/app/contacts/contact_request_message.cpp ${PROJECT_SOURCE_DIR}/app/contacts/request_links.cpp
  ${PROJECT_SOURCE_DIR}/app/contacts/request_links.h ${PROJECT_SOURCE_DIR}/app/service/collaboration_protocol.cpp)
set_target_properties(${name} PROPERTIES AUTOMOC ON)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Network Qt6::Qml Boost::json)
