add_library(zd_framework STATIC
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp)
target_include_directories(zd_framework PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_framework PUBLIC zd_core)
