add_library(zd_framework STATIC
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11embed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework.cpp)
target_include_directories(zd_framework PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_framework PUBLIC zd_core zd_gfx zd_input PkgConfig::SDL2 PRIVATE ${CMAKE_DL_LIBS})
