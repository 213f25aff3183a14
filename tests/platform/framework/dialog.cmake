zd_test(dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialog_render_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dialog_controls_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialog_controls_render_test.cpp
  LIBS zd_dialog)
zd_test(dialogdevice_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogdevice_test.cpp
  LIBS zd_dialogdevice zd_controltexture zd_diagnostics)
