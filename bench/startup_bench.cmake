# The reference program of the start-up benchmark, built like the host.
add_executable(startup_minimal ${CMAKE_CURRENT_SOURCE_DIR}/startup_minimal.cpp)
target_link_libraries(startup_minimal PRIVATE Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick brelt_warnings)
find_package(Qt6 REQUIRED COMPONENTS WebEngineQuick)
add_executable(startup_minimal_webengine ${CMAKE_CURRENT_SOURCE_DIR}/startup_minimal.cpp)
target_compile_definitions(startup_minimal_webengine PRIVATE STARTUP_WITH_WEB_ENGINE)
target_link_libraries(startup_minimal_webengine PRIVATE Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::WebEngineQuick
  brelt_warnings)
add_dependencies(startup_bench startup_minimal startup_minimal_webengine brelt)
target_compile_definitions(startup_bench PRIVATE BRELT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
