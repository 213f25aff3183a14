zd_test(dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialog_render_test.cpp
  LIBS zd_dialog)
