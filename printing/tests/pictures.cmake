# Tests of the embedded pictures, the JPEG decoder and the glyph set.
# libpng is only needed here, to look inside the PNG pictures.
find_package(PNG REQUIRED)

horomi_add_test(pictures_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/picture_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/glyph_set_test.cpp
    LIBS horomi_printing horomi_assets PNG::PNG)
