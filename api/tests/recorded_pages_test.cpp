/*
 * Checks that a recorded press can stand in for a real printer. Each parameterised test makes the
 * same press twice from equal seeds, once into RecordedPages and once into another printer, then
 * compares the drawings page by page or the finished PDF byte for byte. The remaining tests cover
 * the page limit, which must refuse a press before any page is recorded, the empty recording, and
 * the lookup of papers by key.
 */
#include "api/recorded_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/papers.h"
#include "api/workbook.h"
#include "commands/testing/button_lookup.h"
#include "printing/error.h"
#include "printing/testing/case_names.h"
#include "printing/testing/pdf_test_support.h"
#include "printing/testing/recording_printer.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

// One press on one paper. The paper is given by its key, and the count is the text as typed, not a
// number.
struct PagesCase {
    const char* name;
    const char* paper;
    const char* button;  // BitBtn22: a worksheet of 80, BitBtn29: mixed 80
    const char* count;
    bool answerKeys;
};

const PagesCase kPagesCases[] = {
    {"worksheets on A4", "A4", "BitBtn22", "2", false},
    {"worksheets with keys on B5", "B5", "BitBtn22", "2", true},
    {"mixed with keys on Letter", "Letter", "BitBtn29", "3", true},
    {"mixed on A4", "A4", "BitBtn29", "1", false},
};

// The pictures are built from glyphs, so glyphs must stay declared before them; in the same way
// seed must come before trace.
class RecordedPagesTest : public ::testing::TestWithParam<PagesCase> {
protected:
    // paperByKey returns null for a key it does not know, and the result is dereferenced here
    // without a check, so each row must name a key that is in kPapers.
    const Paper& paper() const { return *paperByKey(GetParam().paper); }
    const std::uint64_t seed = testSeed();
    const ::testing::ScopedTrace trace{__FILE__, __LINE__, seedTrace(seed)};
    const GlyphSet glyphs;
    const PdfPictureSet pictures{glyphs};
};

// A page's items are the drawings the same press makes on a printer of the
// paper's printable area.
TEST_P(RecordedPagesTest, ItemsAreTheDrawingsOfThePressOnThePapersArea) {
    const PagesCase& c = GetParam();
    const Rect& area = paper().geometry.printableArea;
    Splitmix64Seeds seeds(seed);
    Workbook workbook(seeds, glyphs);
    RecordedPages pages(paper());
    workbook.press(buttonIndex(c.button), c.count, RunOptions{c.answerKeys}, pages.printer());

    Splitmix64Seeds sameSeeds(seed);
    Workbook same(sameSeeds, glyphs);
    // The comparison printer is given the size of the printable area, not of the whole sheet, so
    // that both sides lay the page out in the same coordinates.
    RecordingPrinter drawn(area.width(), area.height());
    same.press(buttonIndex(c.button), c.count, RunOptions{c.answerKeys}, drawn);

    // Each job of the recording printer stands for one page. The sizes must agree before the loop
    // uses a page number as an index into both.
    ASSERT_EQ(pages.pageCount(), drawn.jobs.size());
    for (std::size_t page = 0; page < pages.pageCount(); ++page) {
        // With answer keys the pages alternate, each worksheet followed by its key: two worksheets
        // give keys at pages 1 and 3. Without keys no page may be marked as one.
        EXPECT_EQ(pages.isAnswerPage(page), c.answerKeys && page % 2 == 1) << "page " << page;
        const std::vector<PageItem> items = pages.items(page);
        ASSERT_EQ(items.size(), drawn.jobs[page].drawings.size()) << "page " << page;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const RecordingPrinter::Drawing& d = drawn.jobs[page].drawings[i];
            // Items are compared by position, so the order of drawing has to match as well, not
            // just the set of pictures.
            EXPECT_EQ(items[i], (PageItem{d.picture, d.rect})) << "page " << page << " item " << i;
            EXPECT_GE(items[i].rect.left, 0);
            EXPECT_GE(items[i].rect.top, 0);
            EXPECT_LE(items[i].rect.right, area.width());
            EXPECT_LE(items[i].rect.bottom, area.height());
        }
    }
    // Pages count from 0, so this asks for the first page past the end, which must throw.
    EXPECT_THROW(pages.items(pages.pageCount()), Error);
}

// The PDF of a recording is the document the same presses make straight on a
// PDF writer of the paper, one document a command, byte for byte.
TEST_P(RecordedPagesTest, PdfIsTheOneDocumentOfThePressOnAPdfWriter) {
    const PagesCase& c = GetParam();
    Splitmix64Seeds seeds(seed);
    Workbook workbook(seeds, glyphs);
    RecordedPages pages(paper());
    workbook.press(buttonIndex(c.button), c.count, RunOptions{c.answerKeys}, pages.printer());

    Splitmix64Seeds sameSeeds(seed);
    Workbook same(sameSeeds, glyphs);
    BufferSink sink;
    // OnePerCommand gathers all pages of the press into a single document, which is why the sink
    // must hold exactly one, even for several worksheets with keys.
    PdfWriter printer(paper().geometry, pictures, sink, PdfDocuments::OnePerCommand);
    same.press(buttonIndex(c.button), c.count, RunOptions{c.answerKeys}, printer);

    ASSERT_EQ(sink.documents.size(), 1u);
    EXPECT_EQ(pdfOfPages(pages.recorder(), paper(), pictures), sink.documents[0]);
}

INSTANTIATE_TEST_SUITE_P(Presses, RecordedPagesTest, ::testing::ValuesIn(kPagesCases),
                         NamedByRow{});

TEST(RecordedPagesLimits, APressOverThePreviewsPageLimitIsRefusedBeforeItsFirstPage) {
    const GlyphSet glyphs;
    Splitmix64Seeds seeds(7);
    Workbook workbook(seeds, glyphs);
    RecordedPages pages(kDefaultPaper);
    // With keys each sheet takes two pages, so this is the smallest number of sheets that goes
    // over the limit. If the limit were 10, it would give 6 sheets and 12 pages: the sheets alone
    // would fit, so the keys must be counted too.
    const std::int32_t sheets = PageRecorder::kMaxPages / 2 + 1;
    try {
        workbook.press(buttonIndex("BitBtn29"), std::to_string(sheets), RunOptions{true},
                       pages.printer());
        FAIL() << "no refusal";
    } catch (const Error& error) {
        // The message has to name the limit, so that whoever reads it learns how many pages are
        // allowed.
        EXPECT_NE(std::string(error.what()).find(std::to_string(PageRecorder::kMaxPages)),
                  std::string::npos)
            << error.what();
    }
    // The size is checked ahead of the printing: a refusal halfway through would leave pages
    // behind in the recording.
    EXPECT_EQ(pages.pageCount(), 0u);
}

TEST(RecordedPagesLimits, NothingRecordedMakesNoDocument) {
    const GlyphSet glyphs;
    const PdfPictureSet pictures(glyphs);
    const RecordedPages pages(kDefaultPaper);
    // An empty recording gives an empty string and not a PDF without pages, so callers can test
    // for it with empty().
    EXPECT_EQ(pdfOfPages(pages.recorder(), kDefaultPaper, pictures), "");
}

TEST(Papers, KeysFindTheirPaperAndNothingElse) {
    for (const Paper& paper : kPapers) {
        // Compares addresses: the lookup must return the entry of kPapers itself and not a copy.
        // The keys below show that it matches case exactly and has no default paper.
        EXPECT_EQ(paperByKey(paper.key), &paper);
    }
    EXPECT_EQ(paperByKey("A3"), nullptr);
    EXPECT_EQ(paperByKey("a4"), nullptr);
    EXPECT_EQ(paperByKey(""), nullptr);
}

}  // namespace
}  // namespace horomi
