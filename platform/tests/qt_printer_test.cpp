// The real printer against a private print server (CUPS_SERVER) whose raw
// queues keep every job's document as HOROMI_TEST_CUPS_DIR/out/job-<id>.pdf.

#include "platform/qt_printer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/cups_spooler.h"
#include "printing/error.h"
#include "printing/picture.h"
#include "platform/testing/private_cups.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kNoDefaultPrinter = "デフォルトプリンタが存在しません";

fs::path serverDir() { return sharedServerDir(); }

// The image objects the document embeds, each once.
std::set<int> embeddedImages(const fs::path& pdf) {
    // One picture may be drawn many times, and the set folds the repeats: a sheet from drawSheet
    // makes 11 drawings but must give a set of three.
    const std::vector<int> drawings = imageDrawings(pdf);
    return {drawings.begin(), drawings.end()};
}

// A JPEG picture made here: white with a black block whose place tells the
// pictures apart, or all black.
struct TestPicture {
    TestPicture(PictureId id, int variant) : jpeg(encode(variant)), picture(id, bytes()) {}

    // A variant from 0 up moves the 30 pixel wide block right by 8 pixels a step: variants 0, 3
    // and 6 start it at x = 10, 34 and 58. From 8 on it would run over the right edge of the 101
    // pixel image. A negative variant fills the whole image black.
    static QByteArray encode(int variant) {
        QImage image(101, 142, QImage::Format_RGB888);
        if (variant < 0) {
            image.fill(Qt::black);
        } else {
            image.fill(Qt::white);
            // The painter lives only in this branch, so it has finished with the image before the
            // image is saved below.
            QPainter painter(&image);
            painter.fillRect(10 + 8 * variant, 20, 30, 90, Qt::black);
        }
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        return data;
    }
    // A view into jpeg's own storage, valid only while jpeg is alive and unchanged.
    std::span<const std::byte> bytes() const {
        return std::as_bytes(std::span(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    }

    // Must stay declared before picture: members are initialised in declaration order, and
    // picture's initialiser reads jpeg through bytes().
    QByteArray jpeg;
    Picture picture;
};

class QtPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so without the server each
        // test stops here instead of failing later for a less clear reason.
        ASSERT_FALSE(serverDir().empty()) << "HOROMI_TEST_CUPS_DIR is not set";
        ASSERT_TRUE(fs::exists(serverDir() / "cups.sock"))
            << "the private print server is not running";
    }

    // One sheet: a few drawings of a few pictures.
    void drawSheet(QtPrinter& printer) {
        printer.beginDoc();
        for (int i = 0; i < 5; ++i) {
            // Five columns 200 apart, each rectangle 177 wide and 248 high, so neighbours leave a
            // gap of 23. With the single drawing of the third picture below this makes 11 drawings
            // of three pictures.
            printer.stretchDraw({100 + 200 * i, 100, 277 + 200 * i, 348}, one.picture);
            printer.stretchDraw({100 + 200 * i, 500, 277 + 200 * i, 748}, two.picture);
        }
        printer.stretchDraw({100, 900, 277, 1148}, three.picture);
        printer.endDoc();
    }

    // Returns the message endDoc threw. If it does not throw, the failure is recorded and the
    // empty string returned also fails a caller's check of how the message starts.
    std::string expectJobFails(QtPrinter& printer) {
        printer.beginDoc();
        printer.stretchDraw({100, 100, 277, 348}, one.picture);
        try {
            printer.endDoc();
        } catch (const Error& error) {
            // Closes the failed document, so that the caller can go on to print another sheet with
            // the same printer.
            printer.abortDoc();
            return error.what();
        }
        ADD_FAILURE() << "endDoc did not throw";
        return {};
    }

    TestPicture one{PictureId::Image1, 0};
    TestPicture two{PictureId::Image2, 3};
    TestPicture three{PictureId::Image3, 6};
};

TEST_F(QtPrinterTest, EachSheetIsOneJobOfOnePageEmbeddingEachPictureOnce) {
    QtPrinter printer;
    // The page rectangle is the printable area inside the margins, and the printer's page size
    // must be that, not the size of the paper.
    const QRect page = printer.settings().pageRect(QPrinter::DevicePixel).toRect();
    EXPECT_EQ(printer.pageWidth(), page.width());
    EXPECT_EQ(printer.pageHeight(), page.height());
    EXPECT_GT(printer.pageWidth(), 4000);  // high resolution, not screen pixels

    std::vector<int> jobs;
    for (int sheet = 0; sheet < 3; ++sheet) {
        drawSheet(printer);
        // Taken after each sheet, because the next one replaces the id.
        jobs.push_back(printer.lastJobId());
    }
    // The set drops duplicates, so a size of 3 means that no two sheets shared a job.
    EXPECT_EQ(std::set<int>(jobs.begin(), jobs.end()).size(), 3u);
    for (const int job : jobs) {
        SCOPED_TRACE("job " + std::to_string(job));
        const fs::path file = jobFile(serverDir(), job);
        // The server stores the document on its own time after endDoc returns, so the file must
        // not be read before this wait succeeds.
        ASSERT_TRUE(waitForJob(serverDir(), job, 10s));
        EXPECT_EQ(pageCount(file), 1);
        EXPECT_EQ(embeddedImages(file).size(), 3u);
    }
}

TEST_F(QtPrinterTest, PictureFillsItsRectangleExactly) {
    const TestPicture black{PictureId::Image13, -1};
    QtPrinter printer;
    const Rect rect{600, 1200, 900, 1500};
    printer.beginDoc();
    printer.stretchDraw(rect, black.picture);
    printer.stretchDraw({3000, 3000, 3000, 3600}, black.picture);  // empty: draws nothing
    printer.stretchDraw({3000, 3000, 2900, 3600}, black.picture);  // negative: draws nothing
    printer.endDoc();
    const fs::path file = jobFile(serverDir(), printer.lastJobId());
    ASSERT_TRUE(waitForJob(serverDir(), printer.lastJobId(), 10s));
    // The black picture counts once. The two rectangles without area add no other image.
    EXPECT_EQ(embeddedImages(file).size(), 1u);

    // Render the rectangle with a margin at twice the printer's resolution:
    // the renderer may round an edge by one of its pixels, which is then half
    // a printer pixel, while a rectangle one printer pixel too wide or too
    // narrow is two of them off. The page rectangle starts inside the paper.
    QPrinter& qprinter = printer.settings();
    // Drawing coordinates start at the corner of the printable area, while pdftoppm counts from
    // the corner of the paper. The difference of the two corners, in printer pixels, converts one
    // to the other.
    const QPoint origin = qprinter.pageRect(QPrinter::DevicePixel).toRect().topLeft() -
                          qprinter.paperRect(QPrinter::DevicePixel).toRect().topLeft();
    constexpr int kScale = 2;
    constexpr int kMargin = 8;
    // The 300 by 300 rectangle becomes 600 by 600 rendered pixels, and the margin of 8 on each
    // side makes the crop 616 by 616.
    const QRect area((origin.x() + rect.left) * kScale - kMargin,
                     (origin.y() + rect.top) * kScale - kMargin,
                     rect.width() * kScale + 2 * kMargin, rect.height() * kScale + 2 * kMargin);
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("crop"));
    // The crop's position and size are given in pixels at the -r resolution, which is why area is
    // already scaled. With -singlefile the output name is the prefix plus .pgm, with no page
    // number.
    runProgram(QStringLiteral("pdftoppm"),
               {QStringLiteral("-gray"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                QString::number(qprinter.resolution() * kScale), QStringLiteral("-x"),
                QString::number(area.x()), QStringLiteral("-y"), QString::number(area.y()),
                QStringLiteral("-W"), QString::number(area.width()), QStringLiteral("-H"),
                QString::number(area.height()), QString::fromStdString(file.string()), prefix});
    const QImage crop(prefix + QStringLiteral(".pgm"));
    // A missing or unreadable file gives a null image of size 0 by 0, so this also stops the test
    // before pixels are read from it.
    ASSERT_EQ(crop.size(), area.size());

    // x and y in rendered pixels from the rectangle's top-left corner.
    const auto dark = [&](int x, int y) {
        // The shift by kMargin lets x and y go down to -8, so points just outside the rectangle
        // can be probed. The threshold asks for clearly dark rather than exact black, as JPEG is
        // lossy.
        return qGray(crop.pixel(x + kMargin, y + kMargin)) < 64;
    };
    const int right = rect.width() * kScale;
    const int bottom = rect.height() * kScale;
    const int midX = right / 2;
    const int midY = bottom / 2;
    // Each edge is probed on both sides, leaving the two pixels next to it untested for the
    // renderer's rounding. For the right edge at 600, pixel 598 must be dark and 601 light, while
    // 599 and 600 may be either. One printer pixel too wide would darken 600 and 601; one too
    // narrow would lighten 598 and 599.
    EXPECT_FALSE(dark(-2, midY));
    EXPECT_TRUE(dark(1, midY));
    EXPECT_TRUE(dark(right - 2, midY));
    EXPECT_FALSE(dark(right + 1, midY));  // right is exclusive
    EXPECT_FALSE(dark(midX, -2));
    EXPECT_TRUE(dark(midX, 1));
    EXPECT_TRUE(dark(midX, bottom - 2));
    EXPECT_FALSE(dark(midX, bottom + 1));  // bottom is exclusive
}

TEST_F(QtPrinterTest, NoPrinterIsAnErrorUntilADefaultQueueAppears) {
    std::unique_ptr<QtPrinter> printer;
    {
        // Lasts to the end of this block, while the printer made inside it outlives the block. The
        // same object thus meets first a missing server and then the real one.
        const ServerOverride server((serverDir() / "no-such.sock").string());
        printer = std::make_unique<QtPrinter>();
        try {
            printer->pageHeight();
            ADD_FAILURE() << "pageHeight did not throw";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), kNoDefaultPrinter);
        }
        // A second attempt must fail as well: the first error must not leave the printer looking
        // usable.
        EXPECT_THROW(printer->beginDoc(), Error);
    }
    // The print server is back: the same printer finds its default queue.
    EXPECT_EQ(printer->settings().printerName(), QString());
    drawSheet(*printer);
    // The name was still empty just before the sheet, so printing itself looked up the default
    // queue and set it.
    EXPECT_EQ(printer->settings().printerName(), QStringLiteral("horomi-test"));
    EXPECT_TRUE(waitForJob(serverDir(), printer->lastJobId(), 10s));
}

TEST_F(QtPrinterTest, QueueRejectingJobsIsAnErrorAndGetsNoJob) {
    const OwnQueue queue("reject");
    queue.script("reject");
    QtPrinter printer;
    printer.settings().setPrinterName(queue.name());
    // If the name had not been taken, the sheet would go to another queue and the checks below
    // would prove nothing.
    ASSERT_EQ(printer.settings().printerName(), queue.name());

    const std::string message = expectJobFails(printer);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The queue's name is then looked for anywhere in the message.
    EXPECT_EQ(message.rfind("印刷ジョブを送信できませんでした: ", 0), 0u) << message;
    EXPECT_NE(message.find(queue.name().toStdString()), std::string::npos) << message;
    EXPECT_EQ(jobsOf(queue.name()), QString());

    // Once the queue accepts again, the same printer prints.
    queue.script("accept");
    drawSheet(printer);
    EXPECT_TRUE(waitForJob(serverDir(), printer.lastJobId(), 10s));
}

// A disabled queue still takes jobs but does not process them, so endDoc succeeds with a real job
// id and the document comes out once the queue is enabled.
TEST_F(QtPrinterTest, StoppedQueueHoldsTheJobWithoutError) {
    const OwnQueue queue("disable");
    queue.script("disable");
    QtPrinter printer;
    printer.settings().setPrinterName(queue.name());
    drawSheet(printer);
    const int job = printer.lastJobId();
    EXPECT_GT(job, 0);
    // Expects no file, so a passing run waits the full 300 ms here.
    EXPECT_FALSE(waitForFile(jobFile(serverDir(), job), 300ms));
    queue.script("enable");
    EXPECT_TRUE(waitForJob(serverDir(), job, 10s));
}

TEST_F(QtPrinterTest, ServerGoneBeforeTheJobEndsIsAnError) {
    // A server of its own, as stopping the shared one would break the other tests. It is declared
    // before the override, so the override is undone first.
    OwnServer ownServer;
    const ServerOverride server(ownServer.socket());
    QtPrinter printer;
    // Asked while the server still answers: with no printer to be found this would throw, so the
    // error expected below comes from sending the job.
    printer.pageHeight();
    printer.beginDoc();
    printer.stretchDraw({100, 100, 277, 348}, one.picture);
    ownServer.stop();
    try {
        printer.endDoc();
        ADD_FAILURE() << "endDoc did not throw";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("印刷ジョブを送信できませんでした: ", 0), 0u)
            << error.what();
    }
    printer.abortDoc();
    EXPECT_TRUE(savedJobFiles(ownServer.dir()).empty());
}

TEST_F(QtPrinterTest, AbortedJobNeverReachesTheServer) {
    const OwnQueue queue("abort");
    QtPrinter printer;
    printer.settings().setPrinterName(queue.name());
    printer.beginDoc();
    printer.stretchDraw({100, 100, 277, 348}, one.picture);
    printer.abortDoc();
    printer.abortDoc();  // harmless when nothing is open
    EXPECT_EQ(jobsOf(queue.name()), QString());
    // And the printer is ready for the next sheet.
    drawSheet(printer);
    EXPECT_TRUE(waitForJob(serverDir(), printer.lastJobId(), 10s));
}

TEST_F(QtPrinterTest, SpoolerPassesTheDocumentThroughUnchanged) {
    QTemporaryDir dir;
    const fs::path pdf = fs::path(dir.path().toStdString()) / "document.pdf";
    // Larger than one write to the server, and every byte value.
    std::string document = "%PDF-1.4\n";
    // 7919 is odd, so any 256 consecutive values of i give each byte value once. The largest
    // product, 199999 * 7919 = 1583792081, still fits in a 32-bit int.
    for (int i = 0; i < 200000; ++i) {
        document += static_cast<char>((i * 7919) % 256);
    }
    // The temporary stream closes at the end of the statement, so the whole document is on disk
    // before it is submitted.
    std::ofstream(pdf, std::ios::binary) << document;

    const int job = submitPdfJob("horomi-test", pdf);
    const fs::path file = jobFile(serverDir(), job);
    ASSERT_TRUE(waitForJob(serverDir(), job, 10s));
    std::ifstream in(file, std::ios::binary);
    const std::string received((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Compared inside EXPECT_TRUE so that a failure reports the two sizes instead of printing 200
    // KB of binary data.
    EXPECT_TRUE(received == document)
        << "received " << received.size() << " of " << document.size() << " bytes";
}

TEST_F(QtPrinterTest, SpoolerReportsAQueueThatDoesNotExist) {
    QTemporaryDir dir;
    const fs::path pdf = fs::path(dir.path().toStdString()) / "document.pdf";
    std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n";
    // The name is only ever an argument: shell syntax in it is just a name.
    for (const std::string queue : {"no-such-queue", "x; touch /tmp/horomi-not-a-queue"}) {
        SCOPED_TRACE(queue);
        try {
            submitPdfJob(queue, pdf);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "印刷ジョブを送信できませんでした: プリンタ「" +
                                                     queue + "」が見つかりません");
        }
    }
    // Had a shell read the second name, its touch command would have created this file.
    EXPECT_FALSE(fs::exists("/tmp/horomi-not-a-queue"));
}

TEST_F(QtPrinterTest, SheetsOfOneCommandGoToNumberedFiles) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    QtPrinter printer;
    printer.settings().setOutputFileName(QString::fromStdString((folder / "sheet.pdf").string()));

    printer.beginCommand(1);
    std::vector<std::string> written;
    for (int sheet = 0; sheet < 3; ++sheet) {
        drawSheet(printer);
        // A sheet written to a file makes no print job, so the id is 0 and lastOutputFile tells
        // where it went.
        EXPECT_EQ(printer.lastJobId(), 0);
        written.push_back(printer.lastOutputFile());
    }
    EXPECT_EQ(written, (std::vector<std::string>{(folder / "sheet.pdf").string(),
                                                 (folder / "sheet-2.pdf").string(),
                                                 (folder / "sheet-3.pdf").string()}));
    for (const std::string& file : written) {
        EXPECT_EQ(pageCount(file), 1) << file;
    }

    // A new command starts again at the chosen name.
    printer.beginCommand(1);
    drawSheet(printer);
    EXPECT_EQ(printer.lastOutputFile(), (folder / "sheet.pdf").string());
    // Numbering carried on from the first command would have made this the fourth file.
    EXPECT_FALSE(fs::exists(folder / "sheet-4.pdf"));
}

TEST_F(QtPrinterTest, FileInAFolderThatCannotBeWrittenIsAnError) {
    QTemporaryDir dir;
    // A path through a plain file: not even root can create it.
    const fs::path notAFolder = fs::path(dir.path().toStdString()) / "plain-file";
    std::ofstream(notAFolder) << "x";
    QtPrinter printer;
    printer.settings().setOutputFileName(
        QString::fromStdString((notAFolder / "sheet.pdf").string()));
    try {
        // The unusable path must be reported when the document is opened, before anything is
        // drawn.
        printer.beginDoc();
        ADD_FAILURE() << "beginDoc did not throw";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("sheet.pdf"), std::string::npos) << error.what();
    }
    // Aborting after a failed beginDoc must not throw either.
    printer.abortDoc();
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    // Qt's painting and printing classes need the application object, so it is built before the
    // tests run and lives until they have finished.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
