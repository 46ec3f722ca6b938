find_package(Qt6 REQUIRED COMPONENTS Test)

horomi_add_test(window_test NO_MAIN
    SOURCES window_test.cpp qt_test_main.cpp
    LIBS horomi_ui horomi_printing_testing Qt6::Test)
