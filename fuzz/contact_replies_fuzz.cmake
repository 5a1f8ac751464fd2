# The readers' own sources are built into the target, instrumented.
file(GLOB CONTACT_REPLY_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/records/*.cpp)
target_sources(${name} PRIVATE ${CONTACT_REPLY_SOURCES} ${PROJECT_SOURCE_DIR}/app/contacts/contact_replies.cpp
  ${PROJECT_SOURCE_DIR}/app/service/collaboration_protocol.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(${name} PRIVATE Qt6::Core Boost::json QCoro6::Core)
