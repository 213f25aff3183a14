# Tests of fonts, text layout and the text compositor.
zd_test(gfxfont_tests
  SOURCES font_face_test.cpp font_layout_test.cpp font_compose_test.cpp
  LIBS zd_gfxfont zd_diagnostics)
