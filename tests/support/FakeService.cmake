# The fake web service: a library the service, editor and upload tests link, and a program to try the standalone
# against by hand. Plain C++ and POSIX sockets, no JUCE.
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
add_library(veltrane_fake_service STATIC
    support/FakeService.cpp
    support/FakeServiceModel.cpp
    support/HttpText.cpp)
target_include_directories(veltrane_fake_service PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(veltrane_fake_service PUBLIC Threads::Threads PRIVATE nlohmann_json::nlohmann_json
    veltrane_warnings)

add_executable(fake_service support/FakeServiceMain.cpp)
target_link_libraries(fake_service PRIVATE veltrane_fake_service veltrane_warnings)
