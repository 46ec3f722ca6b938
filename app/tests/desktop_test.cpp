// The window's meeting with the desktop: Qt's own dialogs in the user's
// language, the printer settings dialog on the program's printer, and where
// the window starts on a screen. The dialog tests run on the private print
// server, so that there is a queue beside the PDF file to choose from.

#include <functional>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "app/printer_setup.h"
#include "app/qt_translations.h"
#include "app/window_placement.h"

namespace horomi {
namespace {

QPushButton* buttonOf(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return buttons == nullptr ? nullptr : buttons->button(which);
}

// Opens the printer settings as the program does and, once the dialog shows,
// hands it to `answer`, which looks at it and confirms or cancels it.
void openPrinterSettings(QPrinter& printer, const std::function<void(QDialog&)>& answer) {
    QObject scope;
    bool answered = false;
    QTimer::singleShot(0, &scope, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answered = true;
        answer(*dialog);
    });
    // Nothing in the test may leave a dialog open, a question it did not
    // expect included.
    QTimer closer;
    int leftOpen = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* open = QApplication::activeModalWidget()) {
            ++leftOpen;
            open->close();
        }
    });
    closer.start(2000);
    PrintDialogSetup().exec(nullptr, printer);
    EXPECT_TRUE(answered);
    EXPECT_EQ(leftOpen, 0) << "a dialog stayed open after the answer";
}

class PrinterSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(QPrinterInfo::defaultPrinterName().isEmpty())
            << "no queue on the print server";
        ASSERT_TRUE(folder.isValid());
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
    }

    void chooseFile() {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    }

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("sheet.pdf"));
    const QString queue = QPrinterInfo::defaultPrinterName();
    QPrinter printer{QPrinter::HighResolution};
};

enum class Target { Queue, File, FileThatExists };
enum class Answer { Ok, Cancel };
struct SettingsCase {
    const char* what;
    Target before;
    bool switchTarget;  // the user picks the other entry in the printer list
    Answer answer;
    Target after;
};

// What the user sees in the open printer settings and does there: the
// current choice is shown, the other target picked where the case says so,
// then OK or キャンセル.
void answerSettings(QDialog& dialog, const SettingsCase& c, const QString& queue,
                    const QString& file) {
    QPushButton* ok = buttonOf(dialog, QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK")) << "the dialog never prints";
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(printers, nullptr);
    ASSERT_NE(fileName, nullptr);
    const int fileEntry = printers->count() - 1;
    if (c.before != Target::Queue) {
        EXPECT_EQ(printers->currentIndex(), fileEntry);
        EXPECT_EQ(fileName->text(), file);
        EXPECT_TRUE(fileName->isEnabled());
    } else {
        EXPECT_EQ(printers->currentText(), queue);
    }
    if (c.switchTarget) {
        if (c.before != Target::Queue) {
            printers->setCurrentIndex(printers->findText(queue));
        } else {
            fileName->setText(file);
            printers->setCurrentIndex(fileEntry);
        }
    }
    if (c.answer == Answer::Ok) {
        ok->click();
    } else {
        buttonOf(dialog, QDialogButtonBox::Cancel)->click();
    }
}

TEST_F(PrinterSettingsTest, OpensOnTheCurrentChoiceAndKeepsItWhenNothingChanges) {
    using Case = SettingsCase;
    const Case cases[] = {
        {"file, confirmed unchanged", Target::File, false, Answer::Ok, Target::File},
        // A press never overwrites it, so there is nothing to ask.
        {"file that exists, confirmed unchanged", Target::FileThatExists, false, Answer::Ok,
         Target::File},
        {"file, queue picked, cancelled", Target::File, true, Answer::Cancel, Target::File},
        {"file, queue picked, confirmed", Target::File, true, Answer::Ok, Target::Queue},
        {"queue, confirmed unchanged", Target::Queue, false, Answer::Ok, Target::Queue},
        {"queue, file picked, cancelled", Target::Queue, true, Answer::Cancel, Target::Queue},
        {"queue, file picked, confirmed", Target::Queue, true, Answer::Ok, Target::File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printer.setOutputFileName(QString());
        printer.setPrinterName(queue);
        if (c.before != Target::Queue) chooseFile();
        QFile existing(file);
        if (c.before == Target::FileThatExists) {
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.close();
        } else {
            existing.remove();
        }

        openPrinterSettings(printer,
                            [&](QDialog& dialog) { answerSettings(dialog, c, queue, file); });

        if (c.after == Target::File) {
            EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
            EXPECT_EQ(printer.outputFileName(), file);
        } else {
            EXPECT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
            EXPECT_EQ(printer.outputFileName(), QString());
            EXPECT_EQ(printer.printerName(), queue);
        }
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    }
}

TEST_F(PrinterSettingsTest, QtsOwnDialogsSpeakTheUsersLanguage) {
    QTranslator* japanese = installQtTranslations(*QApplication::instance(),
                                                  QLocale(QLocale::Japanese, QLocale::Japan));
    ASSERT_NE(japanese, nullptr) << "Qt's translations are not installed";
    const std::unique_ptr<QTranslator> removeAfterwards(japanese);

    openPrinterSettings(printer, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("印刷"));
        EXPECT_EQ(buttonOf(dialog, QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        EXPECT_EQ(buttonOf(dialog, QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
        dialog.reject();
    });
}

TEST(WindowPlacement, CentredOnTheAvailableAreaAndNeverOffIt) {
    struct Case {
        const char* what;
        QRect available;
        QSize window;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"1920 x 1080", {0, 0, 1920, 1080}, {983, 349}, {468, 365}},
        {"a panel at the top and a second screen's offset",
         {1920, 30, 1280, 770},
         {983, 349},
         {2068, 240}},
        {"1280 x 800 at scale 2: wider than the screen", {0, 0, 640, 400}, {983, 349}, {0, 25}},
        {"taller and wider than the screen", {0, 24, 640, 376}, {983, 420}, {0, 24}},
        {"exactly the screen", {0, 0, 983, 349}, {983, 349}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowPlacement(c.available, c.window), c.topLeft) << c.what;
    }
}

}  // namespace
}  // namespace horomi
