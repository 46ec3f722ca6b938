# The window printing for real through the private print server, and how it
# meets the printing faults a user can run into.
if(COMMAND horomi_use_private_cups AND TARGET horomi_private_cups_testing)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    horomi_add_test(print_faults_test NO_MAIN
        SOURCES print_faults_test.cpp qt_test_main.cpp
        LIBS horomi_ui horomi_printing_testing horomi_private_cups_testing Qt6::Test)
    horomi_use_private_cups(print_faults_test)
endif()
