zd_test(framework_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
  LIBS zd_framework)

# The window, main loop and callbacks (headless, and on SDL's offscreen video
# driver where it has OpenGL).
zd_test(framework_loop_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/framework_test.cpp
  LIBS zd_framework zd_gfx)
