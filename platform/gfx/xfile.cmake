# The .x model-file reader and its key-frame animation: plain CPU data, no
# graphics device.
add_library(zd_xfile STATIC
  ${CMAKE_CURRENT_LIST_DIR}/xfile_syntax.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xanimation.cpp)
target_include_directories(zd_xfile PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zd_xfile PUBLIC zd_core zd_math)
