/*
 * Runs the PDF writer from encoded images up to whole documents and judges the results partly with
 * outside tools, qpdf and pdfinfo. Worksheets are drawn through a noting printer into the writer,
 * which hands finished documents to a buffer sink; the bytes then go to a temporary file for the
 * tools to read. The same path is tested with one document per job, with one per command fed from
 * a recorder, and with two threads sharing one picture set. The order of job calls and the errors
 * for breaking it are covered as well.
 */
#include "printing/pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "printing/error.h"
#include "printing/forwarding_printer.h"
#include "printing/glyph_set.h"
#include "printing/page_recorder.h"
#include "printing/pdf_pictures.h"
#include "printing/print_worksheets.h"
#include "printing/testing/pdf_reading.h"
#include "printing/testing/pdf_test_support.h"
#include "printing/testing/run_program.h"

namespace horomi {
namespace {

// The inflated stream of an encoded image.
std::vector<std::uint8_t> inflateImage(const PdfImage& image) {
    const std::string& object = image.object;
    const std::size_t lengthAt = object.find("/Length ");
    const std::size_t streamAt = object.find(">>\nstream\n");
    // An object without these markers gives an empty result, as a failed inflation does below, so
    // the caller's comparison of pixels fails instead of reading a wrong offset.
    if (lengthAt == std::string::npos || streamAt == std::string::npos) {
        return {};
    }
    // The key with its trailing space is 8 characters long, and stoul stops at the first character
    // that is not a digit.
    const auto length = std::stoul(object.substr(lengthAt + 8));
    // The marker that ends the dictionary and opens the stream is 10 characters long, so the
    // compressed data starts right after it.
    const auto* data = reinterpret_cast<const Bytef*>(object.data() + streamAt + 10);
    std::vector<std::uint8_t> pixels(4096);
    // On entry size is the room in the buffer, on return the number of bytes written. An image
    // that inflates past 4096 bytes makes uncompress fail, so larger test images need a larger
    // buffer.
    uLongf size = static_cast<uLongf>(pixels.size());
    if (uncompress(pixels.data(), &size, data, length) != Z_OK) {
        return {};
    }
    pixels.resize(size);
    return pixels;
}

TEST(PdfImageTest, GrayThresholdedToSixteenLevelsTwoPixelsAByte) {
    Bitmap bitmap{3, 3, {}};
    // The values sit on both sides of each threshold: 19 becomes level 0 and 20 level 1, while 235
    // becomes level 14 and 236 level 15. The middle row, levels 8, 14 and 15, packs to 8E F0, the
    // last half byte being padding.
    const std::uint8_t pixels[3][3][3] = {
        {{0, 0, 0}, {19, 19, 19}, {20, 20, 20}},              // black, near-black, darkest gray
        {{128, 128, 128}, {235, 235, 235}, {236, 236, 236}},  // mid gray, lightest gray, near-white
        {{255, 0, 0}, {255, 255, 255}, {0, 0, 0}},            // red is a dark gray
    };
    for (const auto& row : pixels) {
        for (const auto& pixel : row) {
            bitmap.rgb.insert(bitmap.rgb.end(), pixel, pixel + 3);
        }
    }
    // Levels 0 1 / 8 14 15 / 5 15 0.
    const PdfImage packed = encodePdfImage(bitmap, 4);
    EXPECT_EQ(packed.width, 3);
    EXPECT_EQ(packed.height, 3);
    EXPECT_NE(packed.object.find("/Width 3/Height 3/ColorSpace/DeviceGray/BitsPerComponent 4/"),
              std::string::npos);
    // Each row padded to a whole byte.
    EXPECT_EQ(inflateImage(packed),
              (std::vector<std::uint8_t>{0x00, 0x10, 0x8E, 0xF0, 0x5F, 0x00}));

    const PdfImage wide = encodePdfImage(bitmap, 8);
    EXPECT_NE(wide.object.find("/BitsPerComponent 8/"), std::string::npos);
    // At eight bits a level is spread over the full range by a factor of 17: level 1 gives 17,
    // level 8 gives 136 and level 15 gives 255. Rows need no padding here.
    EXPECT_EQ(inflateImage(wide), (std::vector<std::uint8_t>{0, 0, 17, 136, 238, 255, 85, 255, 0}));

    EXPECT_THROW(encodePdfImage(Bitmap{}, 4), Error);
    // A 3 by 3 bitmap needs 27 bytes of RGB, so 26 is one short.
    EXPECT_THROW(encodePdfImage(Bitmap{3, 3, std::vector<std::uint8_t>(26)}, 8), Error);
    EXPECT_THROW(encodePdfImage(bitmap, 2), Error);
}

struct PageCase {
    const char* name;
    // Paper width and height in points, the resolution, then the printable area as left, top,
    // right and bottom in device pixels. At 600 dpi, 595 points are about 4958 pixels, of which
    // 292 to 4733 leaves a printable width of 4441.
    PdfPageGeometry geometry;
    const char* mediaBox;  // as pdfinfo -box shows it, spaces collapsed
    std::int32_t rows;
    std::int32_t columns;
};

// Margins and resolutions as a PDF QPrinter reports them.
const PageCase kPages[] = {
    {"A4 portrait 600 dpi, 80 problems",
     {595, 842, 600, {292, 400, 4733, 6542}},
     "0.00 0.00 595.00 842.00",
     20,
     4},
    {"A4 landscape 600 dpi, 20 problems",
     {842, 595, 600, {292, 400, 6792, 4483}},
     "0.00 0.00 842.00 595.00",
     10,
     2},
    {"Letter portrait 300 dpi, 20 problems",
     {612, 792, 300, {50, 50, 2500, 3250}},
     "0.00 0.00 612.00 792.00",
     10,
     2},
    {"Letter landscape 300 dpi, 80 problems",
     {792, 612, 300, {50, 50, 3250, 2500}},
     "0.00 0.00 792.00 612.00",
     20,
     4},
};

// Notes the pictures a job draws on the way to the PDF writer.
class PictureNotingPrinter final : public ForwardingPrinter {
public:
    using ForwardingPrinter::ForwardingPrinter;
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        // The id is noted before the call is passed on, so a picture counts even if the printer
        // behind throws. The set keeps a repeated picture once, which lets its size be compared
        // with the number of image objects.
        drawn.insert(picture.id());
        ForwardingPrinter::stretchDraw(rect, picture);
    }
    std::set<PictureId> drawn;
};

TEST(PdfWriterTest, WritesOneValidPageOfThePaperWithThePicturesItDraws) {
    GlyphSet glyphs;
    const PdfPictureSet pictures(glyphs);
    TempDir dir;
    for (const PageCase& page : kPages) {
        SCOPED_TRACE(page.name);
        BufferSink sink;
        PdfWriter pdf(page.geometry, pictures, sink);
        EXPECT_EQ(pdf.pageWidth(), page.geometry.printableArea.width());
        EXPECT_EQ(pdf.pageHeight(), page.geometry.printableArea.height());

        ProblemList list;
        appendFixedProblems(list, page.rows * page.columns);
        PictureNotingPrinter printer(pdf);
        printWorksheets(printer, glyphs, list, {page.rows, page.columns, 1});
        ASSERT_EQ(sink.documents.size(), 1u);
        const auto file = writeFile(dir.file("sheet.pdf"), sink.documents[0]);

        // qpdf exits with 0 only when it finds neither errors nor warnings.
        const CommandResult check = runCommand("qpdf --check " + file.string());
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const CommandResult info = runCommand("pdfinfo -box " + file.string());
        EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
        // If the label is missing, find gives npos and substr would throw. Clamping to the size
        // gives an empty string instead, so the comparison below fails and shows the pdfinfo
        // output.
        std::istringstream box(
            info.output.substr(std::min(info.output.find("MediaBox:"), info.output.size())));
        std::string label, x0, y0, x1, y1;
        box >> label >> x0 >> y0 >> x1 >> y1;
        EXPECT_EQ(x0 + " " + y0 + " " + x1 + " " + y1, page.mediaBox) << info.output;

        std::set<int> objects;
        const std::vector<ImageDrawing> drawings = imageDrawings(file);
        for (const ImageDrawing& d : drawings) objects.insert(d.object);
        // Equal counts mean that each picture is embedded once, however often the page draws it.
        EXPECT_EQ(objects.size(), printer.drawn.size());
        // A problem has six cells, so 80 problems take at least 480 drawings, and the header
        // brings the total above that.
        EXPECT_GT(drawings.size(), static_cast<std::size_t>(page.rows * page.columns * 6));
    }
}

TEST(PdfWriterTest, JobsOpenCloseAndFailAsAPrinterMust) {
    GlyphSet glyphs;
    const PdfPictureSet pictures(glyphs);
    const GlyphSet otherGlyphs;
    BufferSink sink;
    PdfWriter printer(kPages[0].geometry, pictures, sink);
    const Picture& one = glyphs.picture(PictureId::Digit1);

    // Drawing and ending are both refused while no job is open.
    EXPECT_THROW(printer.stretchDraw({0, 0, 10, 10}, one), Error);
    EXPECT_THROW(printer.endDoc(), Error);
    printer.beginCommand(1);
    EXPECT_EQ(sink.commands, 1);

    printer.beginDoc();
    // The refused second start leaves the first job open, since the drawing below still succeeds.
    EXPECT_THROW(printer.beginDoc(), Error);
    // The id matches a known picture, but it comes from a glyph set other than the one the picture
    // set was built on.
    EXPECT_THROW(printer.stretchDraw({0, 0, 10, 10}, otherGlyphs.picture(PictureId::Digit1)),
                 Error);
    printer.stretchDraw({0, 0, 10, 10}, one);
    printer.abortDoc();
    EXPECT_TRUE(sink.documents.empty());
    // Aborting has closed the job and handed nothing to the sink, so there is nothing left to end.
    EXPECT_THROW(printer.endDoc(), Error);

    // A failing sink closes the job all the same; the next one goes through
    // and reuses the buffer of the first.
    sink.fail = true;
    printer.beginDoc();
    printer.stretchDraw({0, 0, 10, 10}, one);
    EXPECT_THROW(printer.endDoc(), Error);
    const std::byte* firstBuffer = sink.lastData;
    sink.fail = false;
    printer.beginDoc();
    printer.stretchDraw({0, 0, 10, 10}, one);
    printer.stretchDraw({20, 0, 20, 10}, glyphs.picture(PictureId::Digit2));  // empty: not drawn
    printer.endDoc();
    ASSERT_EQ(sink.documents.size(), 1u);
    EXPECT_EQ(sink.lastData, firstBuffer);
    // The second digit's rectangle runs from 20 to 20 and has no width, so no reference to it may
    // appear in the document.
    EXPECT_EQ(sink.documents[0].find("/I2 "), std::string::npos);

    // Each geometry breaks one rule: a paper width of 0, a resolution of 0, or an area whose left
    // and right edges are both 10.
    const PdfPageGeometry noPaper{0, 842, 600, {0, 0, 100, 100}};
    const PdfPageGeometry noResolution{595, 842, 0, {0, 0, 100, 100}};
    const PdfPageGeometry noArea{595, 842, 600, {10, 10, 10, 100}};
    for (const PdfPageGeometry& bad : {noPaper, noResolution, noArea}) {
        EXPECT_THROW(PdfWriter(bad, pictures, sink), Error);
    }
}

TEST(PdfWriterTest, OneDocumentPerCommandHoldsEachJobAsAPage) {
    const GlyphSet glyphs;
    const PdfPictureSet pictures(glyphs);
    TempDir dir;
    const PageCase& page = kPages[0];
    ProblemList list;
    appendFixedProblems(list, 3 * page.rows * page.columns);
    // The recorder takes the writer's printable size, so the pixel positions laid out while
    // recording still fit when replayed.
    PageRecorder recorder(page.geometry.printableArea.width(),
                          page.geometry.printableArea.height());
    printWorksheets(recorder, glyphs, list, {page.rows, page.columns, 3, true});
    // Three sheets of 80 problems are asked for, and with the last flag set each sheet yields two
    // pages.
    ASSERT_EQ(recorder.pageCount(), 6u);

    BufferSink sink;
    PdfWriter pdf(page.geometry, pictures, sink, PdfDocuments::OnePerCommand);
    PictureNotingPrinter printer(pdf);
    recorder.replay(printer);
    // The replay passes the whole command through the noting printer, so its six jobs end up in
    // one document.
    ASSERT_EQ(sink.documents.size(), 1u);
    EXPECT_EQ(sink.commands, 1);
    const auto file = writeFile(dir.file("sheets.pdf"), sink.documents[0]);
    const CommandResult check = runCommand("qpdf --check " + file.string());
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const CommandResult info = runCommand("pdfinfo " + file.string());
    EXPECT_NE(info.output.find("Pages:           6\n"), std::string::npos) << info.output;
    // Each picture is one object, however many pages draw it.
    std::set<int> objects;
    std::set<int> pagesSeen;
    for (const ImageDrawing& d : imageDrawings(file)) {
        pagesSeen.insert(d.page);
        objects.insert(d.object);
    }
    EXPECT_EQ(objects.size(), printer.drawn.size());
    EXPECT_EQ(pagesSeen.size(), 6u);

    // A command without a job writes nothing.
    pdf.beginCommand(0);
    pdf.endCommand();
    EXPECT_EQ(sink.documents.size(), 1u);
}

TEST(PdfWriterTest, PrintersOnTwoThreadsShareOnePictureSet) {
    // Every picture is first asked for by both threads at about the same
    // time: each is encoded once, and both documents carry the same bytes.
    const GlyphSet glyphs;
    const PdfPictureSet pictures(glyphs);
    std::array<BufferSink, 2> sinks;
    std::vector<std::thread> threads;
    for (BufferSink& sink : sinks) {
        // Each thread has its own writer and sink and shares only the glyphs and the picture set.
        // The captured references stay valid because the threads are joined before these locals go
        // out of scope.
        threads.emplace_back([&] {
            PdfWriter printer(kPages[0].geometry, pictures, sink);
            for (int sheet = 0; sheet < 3; ++sheet) {
                printer.beginDoc();
                // Every picture of a sheet but the answer label.
                for (std::int32_t i = 0; i < 16; ++i) {
                    const PictureId id = kSheetPictures[static_cast<std::size_t>(i)];
                    printer.stretchDraw({i * 100, sheet * 100, i * 100 + 90, sheet * 100 + 90},
                                        glyphs.picture(id));
                }
                printer.endDoc();
            }
        });
    }
    for (std::thread& thread : threads) {
        // Joining comes before the sinks are read, as nothing else orders the threads' writes
        // before the checks.
        thread.join();
    }
    ASSERT_EQ(sinks[0].documents.size(), 3u);
    // Comparing whole documents means that nothing particular to one writer or thread may enter
    // the bytes.
    EXPECT_EQ(sinks[0].documents, sinks[1].documents);
}

}  // namespace
}  // namespace horomi
