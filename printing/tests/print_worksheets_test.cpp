/*
 * Runs printWorksheets against a printer that records every job, then checks which glyphs were
 * drawn, where, in which job, and how the run ends when the printer fails. Expected positions are
 * pixels of one A4 page at 600 dpi, 4960 x 7016. Answer sheets are checked by reading a sheet and
 * its key back into numbers and comparing these with problemResult. Recorded pages are checked by
 * drawing them again and comparing them with direct printing. Jobs pile up in a recording printer,
 * so tests that loop over printing cases mostly use a new one for each.
 */
#include "printing/print_worksheets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "printing/forwarding_printer.h"
#include "printing/page_recorder.h"
#include "printing/testing/recording_printer.h"
#include "printing/testing/sheet_reading.h"
#include "printing/worksheet_layout.h"

namespace horomi {
namespace {

using Drawing = RecordingPrinter::Drawing;

class PrintWorksheetsTest : public ::testing::Test {
protected:
    // The first number follows the slot, so a drawing can be traced to its problem: slot 40 starts
    // with 41. It stays within 1 to 90, since 89 gives 90 and 90 gives 1 again.
    void fillNumbered(std::int32_t n) {
        // Distinct first numbers of one and two digits.
        for (std::int32_t i = 1; i <= n; ++i)
            list.appendProblem(i % 90 + 1, CodePlus, 1, CodeMinus, 2);
    }
    ProblemList list;
    GlyphSet glyphs;
    RecordingPrinter printer;  // A4 at 600 dpi
};

TEST_F(PrintWorksheetsTest, TwelveMinusTwoMinusTwoToThePixel) {
    list.appendProblem(12, CodeMinus, 2, CodeMinus, 2);
    printWorksheets(printer, glyphs, list, {10, 2, 1});

    ASSERT_EQ(printer.jobs.size(), 1u);
    const auto& d = printer.jobs[0].drawings;
    // The order counts as much as the places: the label and the brackets come first, then the
    // problem from left to right. A glyph is 177 wide. The two digits of 12 touch at 590, while
    // the other neighbours are 29 apart, so each later glyph starts 206 after the one before.
    const std::vector<Drawing> want{
        {{1239, 413, 1770, 590}, PictureId::NameLabel},
        {{1858, 413, 1947, 661}, PictureId::OpenParen},
        {{4341, 413, 4429, 661}, PictureId::CloseParen},
        {{413, 990, 590, 1238}, PictureId::Digit1},
        {{590, 990, 767, 1238}, PictureId::Digit2},
        {{796, 990, 973, 1238}, PictureId::Minus},
        {{1002, 990, 1179, 1238}, PictureId::Digit2},
        {{1208, 990, 1385, 1238}, PictureId::Minus},
        {{1414, 990, 1591, 1238}, PictureId::Digit2},
        {{1620, 990, 1797, 1238}, PictureId::Equals},
    };
    EXPECT_EQ(d, want);
    EXPECT_TRUE(printer.jobs[0].finished);
}

TEST_F(PrintWorksheetsTest, CellRule) {
    struct Case {
        const char* name;
        ProblemRecord record;
        // Runs in parallel with lefts: entry i of both describes the same drawing. A blank place
        // has no entry, so the lefts show that what follows did not move up. A first number of one
        // digit stands at 590, with the tens place at 413 left empty.
        std::vector<PictureId> glyphs;
        std::vector<std::int32_t> lefts;
    };
    using P = PictureId;
    const Case cases[] = {
        {"13 as a number is two digits, 13 as equals one glyph",
         {13, CodePlus, 1, CodePlus, 1, CodeEquals, 0},
         {P::Digit1, P::Digit3, P::Plus, P::Digit1, P::Plus, P::Digit1, P::Equals},
         {413, 590, 796, 1002, 1208, 1414, 1620}},
        {"10 draws the tens 1 and the units 0",
         {10, CodeMinus, 9, CodePlus, 9, CodeEquals, 0},
         {P::Digit1, P::Digit0, P::Minus, P::Digit9, P::Plus, P::Digit9, P::Equals},
         {413, 590, 796, 1002, 1208, 1414, 1620}},
        {"numbers below 0 or above 99 stay blank, the rest keeps its place",
         {-1, CodePlus, 100, CodeMinus, 5, CodeEquals, 0},
         {P::Plus, P::Minus, P::Digit5, P::Equals},
         {796, 1208, 1414, 1620}},
        {"a sign code without a picture repeats the glyph selected before it",
         {5, 14, 3, CodePlus, 1, CodeEquals, 0},
         {P::Digit5, P::Digit5, P::Digit3, P::Plus, P::Digit1, P::Equals},
         {590, 796, 1002, 1208, 1414, 1620}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrinter p;
        ProblemList l;
        l.assign(std::span(&c.record, 1));
        printWorksheets(p, glyphs, l, {10, 2, 1});
        ASSERT_EQ(p.jobs.size(), 1u);
        const auto& d = p.jobs[0].drawings;
        // The name label and the two brackets come before the problem, hence the offset of 3. The
        // size is asserted because the loop indexes up to it.
        ASSERT_EQ(d.size(), 3 + c.glyphs.size());
        for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
            EXPECT_EQ(d[3 + i].picture, c.glyphs[i]) << i;
            EXPECT_EQ(d[3 + i].rect.left, c.lefts[i]) << i;
        }
    }
}

TEST_F(PrintWorksheetsTest, EachSheetIsAJobOfTheNextSlots) {
    fillNumbered(60);
    printWorksheets(printer, glyphs, list, {10, 2, 3});
    ASSERT_EQ(printer.jobs.size(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_TRUE(printer.jobs[s].finished);
        // Each problem has one equals sign, so counting these signs counts the problems on a
        // sheet: 10 rows of 2.
        EXPECT_EQ(printer.count(s, PictureId::Equals), 20u);
    }
    // Row 10, column 2 of the second sheet is slot 40, whose first number is
    // 41: its seven glyphs close the job.
    const auto& second = printer.jobs[1].drawings;
    // Two digits, a sign, a digit, a sign, a digit and the equals sign make seven, so the tens
    // digit is seventh from the end and the units digit sixth.
    ASSERT_GE(second.size(), 7u);
    const Drawing& tens = second[second.size() - 7];
    const Drawing& units = second[second.size() - 6];
    EXPECT_EQ(tens, (Drawing{{2480, 6183, 2657, 6431}, PictureId::Digit4}));
    EXPECT_EQ(units, (Drawing{{2657, 6183, 2834, 6431}, PictureId::Digit1}));
    // Five glyphs follow the units digit at steps of 206, the glyph width of 177 plus the gap of
    // 29, which puts the equals sign at 3687.
    EXPECT_EQ(second.back().rect.left, 2657 + 5 * 206);
}

TEST_F(PrintWorksheetsTest, NothingIsPrintedWithoutSheetsRowsOrColumns) {
    fillNumbered(20);
    // Rows and columns have to be tested separately: with -1 and -1 their product is 1, which
    // would pass for a sheet of one problem.
    const SheetSettings cases[] = {{10, 2, 0}, {10, 2, -3}, {0, 2, 1}, {10, 0, 1}, {-1, -1, 5}};
    for (const SheetSettings& s : cases) {
        printWorksheets(printer, glyphs, list, s);
        EXPECT_TRUE(printer.jobs.empty()) << s.rows << " " << s.columns << " " << s.sheetCount;
    }
}

TEST_F(PrintWorksheetsTest, EmptySlotsStayBlankAndEmptySheetsOpenNoJob) {
    fillNumbered(45);  // a 30-problem sheet count of 3 needs 90 slots
    printWorksheets(printer, glyphs, list, {10, 3, 3});
    // The first sheet takes 30 problems and the second the other 15. The third would be blank, so
    // it must not open a job even though it was asked for.
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(printer.count(1, PictureId::Equals), 15u);
}

TEST_F(PrintWorksheetsTest, NothingPastTheListsCapacityIsRead) {
    for (std::int32_t i = 0; i < kProblemCapacity; ++i)
        list.appendProblem(1, CodePlus, 1, CodePlus, 1);
    // 80-problem sheets: the 19th sheet holds slots 1441..1520, the 20th none.
    printWorksheets(printer, glyphs, list, {20, 4, 2147483647});
    ASSERT_EQ(printer.jobs.size(), 19u);
    // Eighteen full sheets use 1440 of the 1500 slots, which leaves 60 for the last.
    EXPECT_EQ(printer.count(18, PictureId::Equals), 60u);
}

TEST_F(PrintWorksheetsTest, APrinterErrorCancelsTheOpenJobAndStopsTheRun) {
    fillNumbered(60);
    // Counted from 0, so closing the second job fails. The first stays finished, the second is
    // cancelled, and the third must never start.
    printer.failOnEndDoc = 1;
    EXPECT_THROW(printWorksheets(printer, glyphs, list, {10, 2, 3}), Error);
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_TRUE(printer.jobs[0].finished);
    EXPECT_FALSE(printer.jobs[1].finished);
    EXPECT_TRUE(printer.jobs[1].aborted);

    RecordingPrinter noPrinter;
    // The page size has to be known before a job is opened, so a printer that cannot give it is
    // left without any job, not even a cancelled one.
    noPrinter.failOnPageSize = true;
    EXPECT_THROW(printWorksheets(noPrinter, glyphs, list, {10, 2, 1}), Error);
    EXPECT_TRUE(noPrinter.jobs.empty());
}

TEST_F(PrintWorksheetsTest, EachSheetIsFollowedByItsAnswerSheet) {
    fillNumbered(60);
    const SheetSettings settings{10, 2, 3, true};
    // Each of the three sheets brings a key, so six jobs are planned. The count is compared with
    // the jobs really made just below.
    EXPECT_EQ(sheetsToPrint(list, settings), 6);
    printWorksheets(printer, glyphs, list, settings);
    ASSERT_EQ(printer.jobs.size(), 6u);
    for (std::size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        // Sheets and keys alternate: sheet s, counted from 0, is job 2s, and its key is the job
        // right after it.
        const auto& sheet = printer.jobs[2 * s];
        const auto& key = printer.jobs[2 * s + 1];
        EXPECT_TRUE(sheet.finished && key.finished);
        const auto answers = readAnswers(sheet, key);
        ASSERT_TRUE(answers.has_value());
        ASSERT_EQ(answers->size(), 20u);
        for (std::size_t p = 0; p < 20; ++p) {
            // Problems run on from sheet to sheet without a gap, so problem p of sheet s is record
            // s * 20 + p.
            const ProblemRecord& record = list.records()[s * 20 + p];
            EXPECT_EQ(readNumber((*answers)[p].glyphs), problemResult(record)) << p;
        }
    }
    // The key of 12 - 2 - 2 on the worked page: 8 one gap right of the "=".
    RecordingPrinter worked;
    ProblemList one;
    one.appendProblem(12, CodeMinus, 2, CodeMinus, 2);
    printWorksheets(worked, glyphs, one, {10, 2, 1, true});
    ASSERT_EQ(worked.jobs.size(), 2u);
    EXPECT_EQ(worked.jobs[1].drawings.front(),
              (Drawing{{1239, 413, 1770, 590}, PictureId::AnswerLabel}));
    // The equals sign ends at 1797, and the gap of 29 puts the answer at 1826. It is the last
    // drawing of the key, just as the label that takes the place of the name label is the first.
    EXPECT_EQ(worked.jobs[1].drawings.back(),
              (Drawing{{1826, 990, 2003, 1238}, PictureId::Digit8}));
}

TEST_F(PrintWorksheetsTest, ResultsAsTheSheetShowsThem) {
    struct Case {
        const char* name;
        ProblemRecord record;
        // Empty where the sheet does not show a complete problem; the key must then give no
        // number.
        std::optional<std::int32_t> result;
    };
    const Case cases[] = {
        {"plus and minus", {12, CodeMinus, 2, CodePlus, 9, CodeEquals, 0}, 19},
        {"zero", {9, CodeMinus, 4, CodeMinus, 5, CodeEquals, 0}, 0},
        {"negative", {1, CodeMinus, 8, CodeMinus, 8, CodeEquals, 0}, -15},
        {"largest numbers", {99, CodePlus, 99, CodePlus, 99, CodeEquals, 0}, 297},
        {"longest result, narrowed to fit", {0, CodeMinus, 99, CodeMinus, 99, CodeEquals, 0}, -198},
        {"a number the sheet leaves blank", {100, CodePlus, 1, CodePlus, 1, CodeEquals, 0}, {}},
        {"an operator without a sign", {5, 14, 3, CodePlus, 1, CodeEquals, 0}, {}},
        {"no equals sign", {5, CodePlus, 3, CodePlus, 1, CodePlus, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problemResult(c.record), c.result);
        RecordingPrinter p;
        ProblemList l;
        l.assign(std::span(&c.record, 1));
        // Four columns leave little room after the equals sign, which puts long results such as
        // -198, four glyphs with its sign, to the test.
        printWorksheets(p, glyphs, l, {20, 4, 1, true});
        ASSERT_EQ(p.jobs.size(), 2u);
        const auto answers = readAnswers(p.jobs[0], p.jobs[1]);
        // Without an equals sign there is nothing to find the answer by, so the drawings are only
        // counted: the key must have no more than the sheet, which means no answer was added.
        if (c.record.eq != CodeEquals) {
            EXPECT_EQ(p.jobs[1].drawings.size(), p.jobs[0].drawings.size());
            continue;
        }
        ASSERT_TRUE(answers.has_value());
        ASSERT_EQ(answers->size(), 1u);
        const auto& glyphsDrawn = (*answers)[0].glyphs;
        EXPECT_EQ(readNumber(glyphsDrawn), c.result);
        // A result too long for the room is narrowed, never pushed out of it.
        const WorksheetLayout layout = computeWorksheetLayout(4960, 7016, 20, 4);
        // Both bounds are strict: the answer starts to the right of the equals sign, and a full
        // glyph width stays free before the place problemLeft gives for 2.
        for (const Drawing& d : glyphsDrawn) {
            EXPECT_GT(d.rect.left, (*answers)[0].equals.rect.right);
            EXPECT_LT(d.rect.right, problemLeft(layout, 2) - layout.glyphWidth);
        }
    }
}

TEST_F(PrintWorksheetsTest, AFailureBetweenASheetAndItsKeySaysWhichSheetLacksIt) {
    fillNumbered(60);
    struct Case {
        const char* name;
        std::optional<int> failOnBeginDoc;
        std::optional<int> failOnEndDoc;
        // Jobs opened by the time of the error, including a cancelled one. A refused beginDoc adds
        // none, so the first case has just the finished sheet.
        std::size_t jobs;
        const char* note;  // nullptr: the message stays as the printer gave it
    };
    // The failing calls are counted from 0 over sheets and keys together: 0 is the first sheet, 1
    // its key, 3 the second key and 4 the third sheet. The note numbers sheets from 1 and appears
    // only when a sheet was printed but its key was not.
    const Case cases[] = {
        {"the first key cannot start", 1, {}, 1, "（1 枚目のこたえは印刷されていません）"},
        {"the second key cannot be closed", {}, 3, 4, "（2 枚目のこたえは印刷されていません）"},
        {"the third sheet itself fails: no key follows", {}, 4, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrinter p;
        p.failOnBeginDoc = c.failOnBeginDoc;
        p.failOnEndDoc = c.failOnEndDoc;
        try {
            printWorksheets(p, glyphs, list, {10, 2, 3, true});
            // Records the failure without leaving the test, so the checks on the jobs below still
            // run.
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            const std::string want = std::string("printer failure") + (c.note ? c.note : "");
            EXPECT_EQ(error.what(), want);
        }
        ASSERT_EQ(p.jobs.size(), c.jobs);
        // Applies only to a failed endDoc. When beginDoc is refused, the last job in the list is
        // the sheet before it, which was finished properly.
        EXPECT_FALSE(p.jobs.back().finished && c.failOnEndDoc) << "the failing job is cancelled";
        // A refused beginDoc leaves every listed job finished; a failed endDoc leaves all but the
        // last.
        EXPECT_EQ(p.finishedJobs(), c.failOnBeginDoc ? c.jobs : c.jobs - 1);
    }
}

TEST_F(PrintWorksheetsTest, AnAnswerSheetFailureReportedLaterKeepsItsNote) {
    // A printer that sends in the background learns that the first key was
    // refused only when the second sheet or its key is closed, or at the end.
    fillNumbered(60);
    class LateRefusal final : public ForwardingPrinter {
    public:
        LateRefusal(Printer& inner, int failingEndDoc)
            : ForwardingPrinter(inner), m_failingEndDoc(failingEndDoc) {}
        void endDoc() override {
            // The job is really closed before the error is thrown, so the error concerns an
            // earlier page and not the one that has just ended.
            ForwardingPrinter::endDoc();
            if (++m_ended == m_failingEndDoc) {
                // The message already names sheet 1. printWorksheets has to pass it on as it is,
                // although the call that fails belongs to the second sheet or its key.
                throw AnswerSheetNotPrinted("refused" + answerSheetNote(1));
            }
        }

    private:
        int m_failingEndDoc;
        int m_ended = 0;
    };
    // Counted from 1 here: the third closing is that of the second sheet, the fourth that of its
    // key. In the fourth case a plain printer error would get the note for sheet 2, so this shows
    // that no second note is added.
    for (const int failingEndDoc : {3, 4}) {
        SCOPED_TRACE(failingEndDoc == 3 ? "at the next sheet" : "at the next key");
        RecordingPrinter recording;
        LateRefusal p(recording, failingEndDoc);
        try {
            printWorksheets(p, glyphs, list, {10, 2, 3, true});
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "refused（1 枚目のこたえは印刷されていません）");
        }
    }
}

TEST_F(PrintWorksheetsTest, ARecordingDrawsAndReplaysTheSameJobs) {
    struct Case {
        const char* what;
        std::function<void(ProblemList&)> fill;
        SheetSettings settings;
        // Keys count as pages: 60 problems at 30 a sheet give two sheets and two keys. In the last
        // case 49 a sheet spreads 1500 problems over 31 pages, although 40 sheets are asked for.
        std::size_t pages;
    };
    const Case cases[] = {
        {"sheets and their keys",
         [](ProblemList& l) {
             for (std::int32_t i = 1; i <= 60; ++i)
                 l.appendProblem(i % 90 + 1, CodePlus, 1, CodeMinus, 2);
         },
         {10, 3, 2, true},
         4},
        {"a code without a picture draws the glyph of the sheet before",
         [](ProblemList& l) {
             for (std::int32_t i = 1; i <= 40; ++i) l.appendProblem(i, CodeMinus, 1, CodePlus, 2);
             l.setRecord(20, {7, 99, 3, CodePlus, 4, CodeEquals, 0});
         },
         {10, 2, 2, true},
         4},
        {"numbers past a byte",
         [](ProblemList& l) {
             l.setRecord(0, {5, CodePlus, 100000, CodeMinus, 1, CodeEquals, 0});
             l.setRecord(1, {5, CodePlus, 4, CodeMinus, 1, CodeEquals, 7});
         },
         {10, 2, 1, true},
         2},
        {"the list ends inside the last sheet",
         [](ProblemList& l) {
             for (std::int32_t i = 0; i < kProblemCapacity; ++i)
                 l.setRecord(i, {i % 9, CodePlus, 1, CodePlus, 1, CodeEquals, 0});
         },
         {7, 7, 40, false},
         31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProblemList problems;
        c.fill(problems);
        RecordingPrinter direct;
        printWorksheets(direct, glyphs, problems, c.settings);
        // The size must equal that of the recording printer, because the recorded places are
        // pixels and are compared with the direct ones unscaled.
        PageRecorder recorder(4960, 7016);
        printWorksheets(recorder, glyphs, problems, c.settings);
        ASSERT_EQ(recorder.pageCount(), c.pages);
        ASSERT_EQ(direct.jobs.size(), c.pages);
        RecordingPrinter replayed;
        recorder.replay(replayed);
        ASSERT_EQ(replayed.jobs.size(), c.pages);
        RecordingPrinter shown;  // one page at a time, as a preview draws it
        for (std::size_t j = 0; j < c.pages; ++j) {
            EXPECT_EQ(recorder.isAnswerSheet(j), c.settings.answerKeys && j % 2 == 1);
            // drawPage only draws; opening and closing the job is left to the caller. One job per
            // page makes shown.jobs[j] line up with page j.
            shown.beginDoc();
            recorder.drawPage(j, shown);
            shown.endDoc();
            EXPECT_EQ(replayed.jobs[j].drawings, direct.jobs[j].drawings) << j;
            EXPECT_EQ(shown.jobs[j].drawings, direct.jobs[j].drawings) << j;
            EXPECT_TRUE(replayed.jobs[j].finished);
        }
    }
}

TEST_F(PrintWorksheetsTest, ARecordingFailsAsAPrinterDoesAndKeepsItsLimit) {
    fillNumbered(60);
    // Room for five pages. The first run uses four: two sheets of 30 problems and their keys.
    PageRecorder recorder(4960, 7016, 5);
    printWorksheets(recorder, glyphs, list, {10, 3, 2, true});

    RecordingPrinter failing;
    failing.failOnEndDoc = 1;
    // Replaying stops at the first error just as direct printing does: the second page is
    // cancelled and the remaining two are not started.
    EXPECT_THROW(recorder.replay(failing), Error);
    ASSERT_EQ(failing.jobs.size(), 2u);
    EXPECT_TRUE(failing.jobs[1].aborted);

    // The same paper with its sides swapped. The size has to be compared before the first job
    // opens, or a page would come out with everything in the wrong place.
    RecordingPrinter turned(7016, 4960);
    EXPECT_THROW(recorder.replay(turned), Error);
    EXPECT_TRUE(turned.jobs.empty()) << "nothing laid out for another page is printed";

    // Five pages at most: a command planning more is refused before its
    // first page, one planning fewer stops at the limit.
    EXPECT_THROW(recorder.beginCommand(2), Error);
    EXPECT_EQ(recorder.pageCount(), 4u);
    // This run would add four pages but has room for one: it records the fifth and throws when it
    // needs a sixth.
    EXPECT_THROW(printWorksheets(recorder, glyphs, list, {10, 3, 2, true}), Error);
    EXPECT_EQ(recorder.pageCount(), 5u);
    RecordingPrinter all;
    recorder.replay(all);
    // Reaching the limit does not spoil the recording: the pages taken before the error can still
    // be printed in full.
    EXPECT_EQ(all.finishedJobs(), 5u);
}

}  // namespace
}  // namespace horomi
