zd_test(framework_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/monitors_test.cpp
  LIBS zd_framework)

# The window, main loop and callbacks (headless, and on SDL's offscreen video
# driver where it has OpenGL).
zd_test(framework_loop_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/framework_test.cpp
  LIBS zd_framework zd_gfx)

# The window's placement on a private X server, and windows and message
# boxes destroyed by another client.
find_package(X11 REQUIRED)
zd_test(framework_window_x11_tests
  X_WINDOWS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_x11_test.cpp
  LIBS zd_framework zd_gfx X11::X11)
