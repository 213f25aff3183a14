zd_test(framework_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
  LIBS zd_framework)
