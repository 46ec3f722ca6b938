// The real printer against a private print server (CUPS_SERVER) whose raw
// queues keep every job's document as HOROMI_TEST_CUPS_DIR/out/job-<id>.pdf.

#include "platform/pdf_job_printer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/cups/host_lookup.h"
#include "platform/testing/last_delivery.h"
#include "platform/testing/loopback_faults.h"
#include "platform/testing/private_cups.h"
#include "platform/testing/scripted_print_server.h"
#include "platform/testing/timing.h"
#include "printing/cancellable_printer.h"
#include "printing/error.h"
#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "printing/picture.h"
#include "printing/testing/local_names.h"
#include "printing/testing/pdf_reading.h"
#include "printing/testing/run_program.h"

namespace horomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kNoDefaultPrinter = "デフォルトプリンタが存在しません";

fs::path serverDir() { return sharedServerDir(); }

// The image objects the document embeds, each once.
std::set<int> embeddedImages(const fs::path& pdf) {
    std::set<int> objects;
    for (const ImageDrawing& drawing : imageDrawings(pdf)) {
        objects.insert(drawing.object);
    }
    return objects;
}

// A JPEG picture made here: white with a black block whose place tells the
// pictures apart, or all black.
struct TestPicture {
    TestPicture(PictureId pictureId, int variant) : id(pictureId), jpeg(encode(variant)) {}

    static QByteArray encode(int variant) {
        QImage image(101, 142, QImage::Format_RGB888);
        if (variant < 0) {
            image.fill(Qt::black);
        } else {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.fillRect(10 + 8 * variant, 20, 30, 90, Qt::black);
        }
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        return data;
    }
    std::span<const std::byte> bytes() const {
        return std::as_bytes(std::span(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    }

    PictureId id;
    QByteArray jpeg;
};

class PdfJobPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(serverDir().empty()) << "HOROMI_TEST_CUPS_DIR is not set";
        ASSERT_TRUE(fs::exists(serverDir() / "cups.sock"))
            << "the private print server is not running";
    }

    // One sheet: a few drawings of a few pictures.
    void drawSheet(PdfJobPrinter& printer) {
        printer.beginDoc();
        for (int i = 0; i < 5; ++i) {
            printer.stretchDraw({100 + 200 * i, 100, 277 + 200 * i, 348}, one);
            printer.stretchDraw({100 + 200 * i, 500, 277 + 200 * i, 748}, two);
        }
        printer.stretchDraw({100, 900, 277, 1148}, three);
        printer.endDoc();
    }

    std::string expectJobFails(PdfJobPrinter& printer) {
        printer.beginDoc();
        printer.stretchDraw({100, 100, 277, 348}, one);
        try {
            printer.endDoc();
        } catch (const Error& error) {
            printer.abortDoc();
            return error.what();
        }
        ADD_FAILURE() << "endDoc did not throw";
        return {};
    }

    // The pictures a printer can print are those of its glyph set.
    static GlyphSet glyphSetOf(std::initializer_list<const TestPicture*> pictures) {
        std::array<std::span<const std::byte>, kSheetPictureCount> jpegs{};
        for (const TestPicture* p : pictures) jpegs[*sheetPictureIndex(p->id)] = p->bytes();
        return GlyphSet(jpegs);
    }

    const TestPicture oneJpeg{PictureId::Digit1, 0};
    const TestPicture twoJpeg{PictureId::Digit2, 3};
    const TestPicture threeJpeg{PictureId::Digit3, 6};
    const TestPicture blackJpeg{PictureId::Equals, -1};
    const GlyphSet glyphs = glyphSetOf({&oneJpeg, &twoJpeg, &threeJpeg, &blackJpeg});
    const PdfPictureSet pictures{glyphs};
    const Picture& one = glyphs.picture(PictureId::Digit1);
    const Picture& two = glyphs.picture(PictureId::Digit2);
    const Picture& three = glyphs.picture(PictureId::Digit3);
    const Picture& black = glyphs.picture(PictureId::Equals);
};

TEST_F(PdfJobPrinterTest, EachSheetIsOneJobOfOnePageEmbeddingEachPictureOnce) {
    PdfJobPrinter printer(pictures);
    const QRect page = printer.settings().pageRect(QPrinter::DevicePixel).toRect();
    EXPECT_EQ(printer.pageWidth(), page.width());
    EXPECT_EQ(printer.pageHeight(), page.height());
    EXPECT_GT(printer.pageWidth(), 4000);  // high resolution, not screen pixels

    std::vector<int> jobs;
    for (int sheet = 0; sheet < 3; ++sheet) {
        drawSheet(printer);
        jobs.push_back(lastJobId(printer));
    }
    EXPECT_EQ(std::set<int>(jobs.begin(), jobs.end()).size(), 3u);
    for (const int job : jobs) {
        SCOPED_TRACE("job " + std::to_string(job));
        const fs::path file = jobFile(serverDir(), job);
        ASSERT_TRUE(waitForJob(serverDir(), job, 10s));
        EXPECT_EQ(pageCount(file), 1);
        EXPECT_EQ(embeddedImages(file).size(), 3u);
    }
}

TEST_F(PdfJobPrinterTest, PictureFillsItsRectangleExactly) {
    PdfJobPrinter printer(pictures);
    const Rect rect{600, 1200, 900, 1500};
    printer.beginDoc();
    printer.stretchDraw(rect, black);
    printer.stretchDraw({3000, 3000, 3000, 3600}, black);  // empty: draws nothing
    printer.stretchDraw({3000, 3000, 2900, 3600}, black);  // negative: draws nothing
    printer.endDoc();
    const fs::path file = jobFile(serverDir(), lastJobId(printer));
    ASSERT_TRUE(waitForJob(serverDir(), lastJobId(printer), 10s));
    EXPECT_EQ(embeddedImages(file).size(), 1u);

    // Render the rectangle with a margin at twice the printer's resolution:
    // the renderer may round an edge by one of its pixels, which is then half
    // a printer pixel, while a rectangle one printer pixel too wide or too
    // narrow is two of them off. The page rectangle starts inside the paper.
    QPrinter& qprinter = printer.settings();
    const QPoint origin = qprinter.pageRect(QPrinter::DevicePixel).toRect().topLeft() -
                          qprinter.paperRect(QPrinter::DevicePixel).toRect().topLeft();
    constexpr int kScale = 2;
    constexpr int kMargin = 8;
    const QRect area((origin.x() + rect.left) * kScale - kMargin,
                     (origin.y() + rect.top) * kScale - kMargin,
                     rect.width() * kScale + 2 * kMargin, rect.height() * kScale + 2 * kMargin);
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("crop"));
    runProgram({"pdftoppm", "-gray", "-singlefile", "-r",
                std::to_string(qprinter.resolution() * kScale), "-x", std::to_string(area.x()),
                "-y", std::to_string(area.y()), "-W", std::to_string(area.width()), "-H",
                std::to_string(area.height()), file.string(), prefix.toStdString()});
    const QImage crop(prefix + QStringLiteral(".pgm"));
    ASSERT_EQ(crop.size(), area.size());

    // x and y in rendered pixels from the rectangle's top-left corner.
    const auto dark = [&](int x, int y) {
        return qGray(crop.pixel(x + kMargin, y + kMargin)) < 64;
    };
    const int right = rect.width() * kScale;
    const int bottom = rect.height() * kScale;
    const int midX = right / 2;
    const int midY = bottom / 2;
    EXPECT_FALSE(dark(-2, midY));
    EXPECT_TRUE(dark(1, midY));
    EXPECT_TRUE(dark(right - 2, midY));
    EXPECT_FALSE(dark(right + 1, midY));  // right is exclusive
    EXPECT_FALSE(dark(midX, -2));
    EXPECT_TRUE(dark(midX, 1));
    EXPECT_TRUE(dark(midX, bottom - 2));
    EXPECT_FALSE(dark(midX, bottom + 1));  // bottom is exclusive
}

TEST_F(PdfJobPrinterTest, NoPrinterIsAnErrorUntilADefaultQueueAppears) {
    std::unique_ptr<PdfJobPrinter> printer;
    {
        const ServerOverride server((serverDir() / "no-such.sock").string());
        printer = std::make_unique<PdfJobPrinter>(pictures);
        try {
            printer->beginCommand(1);
            printer->pageHeight();
            ADD_FAILURE() << "pageHeight did not throw";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), kNoDefaultPrinter);
        }
        EXPECT_THROW(printer->beginDoc(), Error);
    }
    // The print server is back: the same printer finds its default queue,
    // without it being written into the settings.
    drawSheet(*printer);
    EXPECT_EQ(printer->settings().printerName(), QString());
    EXPECT_TRUE(waitForJob(serverDir(), lastJobId(*printer), 10s));
}

TEST_F(PdfJobPrinterTest, QueueRejectingJobsIsAnErrorAndGetsNoJob) {
    const OwnQueue queue("reject");
    queue.script("reject");
    PdfJobPrinter printer(pictures);
    printer.settings().setPrinterName(queue.name());
    ASSERT_EQ(printer.settings().printerName(), queue.name());

    const std::string message = expectJobFails(printer);
    EXPECT_EQ(message.rfind("印刷ジョブを送信できませんでした: ", 0), 0u) << message;
    EXPECT_NE(message.find(queue.name().toStdString()), std::string::npos) << message;
    EXPECT_EQ(jobsOf(queue.name()), QString());

    // Once the queue accepts again, the same printer prints.
    queue.script("accept");
    drawSheet(printer);
    EXPECT_TRUE(waitForJob(serverDir(), lastJobId(printer), 10s));
}

TEST_F(PdfJobPrinterTest, StoppedQueueHoldsTheJobWithoutError) {
    const OwnQueue queue("disable");
    queue.script("disable");
    PdfJobPrinter printer(pictures);
    printer.settings().setPrinterName(queue.name());
    drawSheet(printer);
    const int job = lastJobId(printer);
    EXPECT_GT(job, 0);
    EXPECT_FALSE(waitForFile(jobFile(serverDir(), job), 300ms));
    queue.script("enable");
    EXPECT_TRUE(waitForJob(serverDir(), job, 10s));
}

TEST_F(PdfJobPrinterTest, ServerGoneBeforeTheJobEndsIsAnError) {
    OwnServer ownServer;
    const ServerOverride server(ownServer.socket());
    PdfJobPrinter printer(pictures);
    printer.pageHeight();
    printer.beginDoc();
    printer.stretchDraw({100, 100, 277, 348}, one);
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

TEST_F(PdfJobPrinterTest, AbortedJobNeverReachesTheServer) {
    const OwnQueue queue("abort");
    PdfJobPrinter printer(pictures);
    printer.settings().setPrinterName(queue.name());
    printer.beginDoc();
    printer.stretchDraw({100, 100, 277, 348}, one);
    printer.abortDoc();
    printer.abortDoc();  // harmless when nothing is open
    EXPECT_EQ(jobsOf(queue.name()), QString());
    // And the printer is ready for the next sheet.
    drawSheet(printer);
    EXPECT_TRUE(waitForJob(serverDir(), lastJobId(printer), 10s));
}

TEST_F(PdfJobPrinterTest, AQueueNameIsOnlyEverAName) {
    // A queue kept from an earlier session is the one way a name of any text
    // reaches the print server (the settings take only queues Qt knows).
    // Shell syntax in it is just a name the server does not know: the sheet
    // goes to the default queue and the kept one is reported gone.
    for (const char* queue : {"no-such-queue", "x; touch /tmp/horomi-not-a-queue"}) {
        SCOPED_TRACE(queue);
        PdfJobPrinter printer(pictures);
        printer.keepQueue(queue);
        drawSheet(printer);
        EXPECT_EQ(printer.takeGoneQueue(), queue);
        EXPECT_TRUE(waitForJob(serverDir(), lastJobId(printer), 10s));
    }
    EXPECT_FALSE(fs::exists("/tmp/horomi-not-a-queue"));
}

TEST_F(PdfJobPrinterTest, SheetsOfOneCommandGoToNumberedFiles) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    PdfJobPrinter printer(pictures);
    printer.settings().setOutputFileName(QString::fromStdString((folder / "sheet.pdf").string()));

    printer.beginCommand(1);
    std::vector<std::string> written;
    for (int sheet = 0; sheet < 3; ++sheet) {
        drawSheet(printer);
        EXPECT_EQ(lastJobId(printer), 0);
        written.push_back(lastOutputFile(printer));
    }
    EXPECT_EQ(written, (std::vector<std::string>{(folder / "sheet.pdf").string(),
                                                 (folder / "sheet-2.pdf").string(),
                                                 (folder / "sheet-3.pdf").string()}));
    for (const std::string& file : written) {
        EXPECT_EQ(pageCount(file), 1) << file;
    }

    // A later command overwrites nothing: it goes on with the next free
    // name, here past a file someone else put there.
    std::ofstream(folder / "sheet-5.pdf") << "kept";
    printer.beginCommand(1);
    drawSheet(printer);
    drawSheet(printer);
    EXPECT_EQ(lastOutputFile(printer), (folder / "sheet-6.pdf").string());
    EXPECT_EQ(pageCount(folder / "sheet-4.pdf"), 1);
    // And a third goes on after both.
    printer.beginCommand(1);
    drawSheet(printer);
    EXPECT_EQ(lastOutputFile(printer), (folder / "sheet-7.pdf").string());
    std::ifstream kept(folder / "sheet-5.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    for (const std::string& file : written) {
        EXPECT_EQ(pageCount(file), 1) << file << " is still the first command's sheet";
    }
}

TEST_F(PdfJobPrinterTest, FileInAFolderThatCannotBeWrittenIsAnError) {
    QTemporaryDir dir;
    // A path through a plain file: not even root can create it.
    const fs::path notAFolder = fs::path(dir.path().toStdString()) / "plain-file";
    std::ofstream(notAFolder) << "x";
    PdfJobPrinter printer(pictures);
    printer.settings().setOutputFileName(
        QString::fromStdString((notAFolder / "sheet.pdf").string()));
    const std::string message = expectJobFails(printer);
    EXPECT_EQ(message, "ファイル「" + (notAFolder / "sheet.pdf").string() +
                           "」に書き込めません（フォルダがありません）");
}

// A run of a few sheets against a scripted server. Each step is a sheet
// ('S') or its answer sheet ('K'); '!' requests cancel once every job handed
// on so far is on the server.
struct ScriptedRunRow {
    const char* name;
    ScriptedServerSetup setup;
    bool login;
    const char* steps;
    int accepted;  // jobs the server holds, counted as done
    int maybe;     // counted as possibly printing
    std::vector<std::string> causes;
    bool waited;
};

const std::vector<ScriptedRunRow> kScriptedRunRows{
    {"cancel between a sheet and its key", {}, false, "S!KSK", 2, 0, {}, false},
    {"the key of the first sheet refused",
     setupOf(ScriptedMode::RefuseSecondDocument),
     false,
     "SKSK",
     1,
     0,
     {"（Document refused.）", "（1 枚目のこたえは印刷されていません）"},
     false},
    {"answer lost after the whole sheet",
     setupOf(ScriptedMode::CloseAfterDocument),
     false,
     "SK",
     0,
     1,
     {"このシートはあとで印刷されることがあります"},
     false},
    {"a login asked and given", setupOf(ScriptedMode::BasicLogin), true, "SKSK", 4, 0, {}, false},
    {"a full queue waited for", setupOf(ScriptedMode::Busy, 1), false, "SK", 2, 0, {}, true},
};

// Runs the steps of a row as a command of one run, through the printer a
// run's work gets; returns the message of the error that ended it, empty
// when none did.
std::string runSteps(PdfJobPrinter& jobPrinter, RunProgress& progress, const char* steps,
                     const Picture& picture) {
    std::string message;
    jobPrinter.beginRun(progress);
    CancellablePrinter printer(jobPrinter, progress);
    try {
        printer.beginCommand(static_cast<std::int32_t>(std::strlen(steps)));
        int handed = 0;
        for (const char* step = steps; *step != '\0'; ++step) {
            if (*step == '!') {
                const auto end = std::chrono::steady_clock::now() + 5s;
                while (progress.done.load() < handed && std::chrono::steady_clock::now() < end) {
                    std::this_thread::sleep_for(5ms);
                }
                progress.cancelRequested = true;
                continue;
            }
            if (*step == 'K') {
                printer.beginAnswerSheetDoc();
            } else {
                printer.beginDoc();
            }
            printer.stretchDraw({100, 100, 277, 348}, picture);
            printer.endDoc();
            ++handed;
        }
        printer.endCommand();
    } catch (const Error& error) {
        message = error.what();
    } catch (const RunCancelled&) {
    }
    jobPrinter.endRun();
    return message;
}

TEST_F(PdfJobPrinterTest, ARunAgainstAScriptedServerReportsWhatTheServerHolds) {
    for (const ScriptedRunRow& row : kScriptedRunRows) {
        SCOPED_TRACE(row.name);
        ScriptedPrintServer scripted(row.setup);
        ServerOverride override(scripted.address());
        RunProgress progress;
        FlagWatch waitingWatch(progress.waitingForRoom);
        std::string message;
        int asked = 0;
        {
            PdfJobPrinter printer(pictures);
            if (row.login) {
                printer.setAskLogin([&asked](const LoginQuestion&) -> std::optional<Login> {
                    ++asked;
                    return Login{"teacher", "chalk"};
                });
            }
            message = runSteps(printer, progress, row.steps, one);
        }
        EXPECT_EQ(waitingWatch.stop(), row.waited);
        EXPECT_EQ(scripted.jobsAccepted(), row.accepted);
        EXPECT_EQ(progress.done.load(), row.accepted);
        EXPECT_EQ(progress.maybeDelivered.load(), row.maybe);
        EXPECT_EQ(asked, row.login ? 1 : 0);
        for (const std::string& cause : row.causes) {
            EXPECT_NE(message.find(cause), std::string::npos) << message;
        }
        if (row.causes.empty()) {
            EXPECT_EQ(message, "");
        }
    }
}

TEST_F(PdfJobPrinterTest, ClosingAtOnceNeverWaitsOnTheServerOrItsName) {
    if (!nameLookupsKept()) {
        GTEST_SKIP() << "host-name lookups are not kept on this machine (run as root)";
    }
    // A name service that does not answer for 3 s; the lookup owns nothing
    // of the test's.
    setHostLookup([](const std::string&) {
        std::this_thread::sleep_for(3s);
        return std::vector<std::string>{};
    });
    struct Restore {
        ~Restore() { setHostLookup(noNameKnown); }
    } restore;
    ServerOverride override("printhost.invalid:631");
    const auto start = std::chrono::steady_clock::now();
    { PdfJobPrinter printer(pictures); }
    EXPECT_LT(secondsSince(start), 0.5);
}

}  // namespace
}  // namespace horomi

int main(int argc, char** argv) {
    horomi::keepNameLookupsOnThisMachine();
    horomi::setHostLookup(horomi::noNameKnown);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
