# The dialog toolkit: dialogs, their controls, the shared dialog resources
# and a recording renderer for tests.
add_library(zd_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogcombo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogcontrols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialoglist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogscroll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogslider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogutf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogdefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogresources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogrecorder.cpp)
target_include_directories(zd_dialog PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_dialog PUBLIC zd_core zd_gfxfont zd_input)

# Dialogs drawn on the graphics device: sprites, device fonts, the control
# texture loaded from its file.
add_library(zd_dialogdevice STATIC ${CMAKE_CURRENT_LIST_DIR}/dialogdevice.cpp)
target_include_directories(zd_dialogdevice PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_dialogdevice PUBLIC zd_dialog zd_gfxdraw)
