# The graphics device: interface, OpenGL implementation (headless EGL or an
# SDL window), recording device.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

add_library(zd_gfx STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gl_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_shader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording.cpp)
target_include_directories(zd_gfx PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_gfx PUBLIC zd_core zd_math zd_gfximage OpenGL::OpenGL OpenGL::EGL PkgConfig::SDL2)
