#include <gtest/gtest.h>

#include <QApplication>

#include "printing/testing/local_names.h"

// GoogleTest inside a QApplication on the offscreen platform at 96 dpi, so
// that widget places and sizes are the pixels of the design.
int main(int argc, char* argv[]) {
    horomi::keepNameLookupsOnThisMachine();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
