/*
 * Checks the text of each failure against a table of causes, details and expected sentences. The
 * parameterised tests run each row through the desktop and the browser edition, and a coverage
 * test compares the table with allCauses(), so a new cause without a row here fails. The remaining
 * tests cover what one row per cause can't show: the browser's own texts, details that are absent,
 * details that look like placeholders, and the words for errno values.
 */
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/wording.h"

namespace horomi {
namespace {

// The details that each row reads; every fact is set so that a row reading the
// wrong one shows in its text.
ErrorDetails server() { return {.server = "/run/cups.sock", .queue = "q", .words = "busy"}; }
// Shared by the three causes that arise after the document was sent. Only the timed-out text reads
// the 15000 ms, as 15秒; the other two read the server and the request.
ErrorDetails sending() {
    return {
        .server = "print.example:8631", .request = Request::SendDocument, .milliseconds = 15000};
}

// The name doubles as the suffix of the generated test's name, so it must be unique and hold only
// letters, digits or underscores, as GoogleTest requires.
struct Case {
    const char* name;
    Cause cause;
    ErrorDetails facts;
    std::string text;
};

// One row per cause, with the text the user reads, byte for byte.
const std::vector<Case>& cases() {
    // Built on the first call and then shared by the parameterised tests and the coverage test.
    // The designated initialisers have to follow the order in which ErrorDetails declares its
    // fields, and a field left out keeps its default. Three rows pin the rounding of seconds: 5000
    // ms reads 5, 1250 ms reads 1.3 and 500 ms reads 0.5.
    static const std::vector<Case> table = {
        {"Words", Cause::Words, {.words = "disk full"}, "disk full"},
        {"Unexpected", Cause::Unexpected, {}, "予期しないエラーが起きました"},
        {"OutOfMemory", Cause::OutOfMemory, {}, "メモリが足りません。枚数を減らしてください。"},
        {"Cancelled", Cause::Cancelled, {}, "印刷を取り消しました"},
        {"PicturesNotLoaded",
         Cause::PicturesNotLoaded,
         {},
         "シートの絵を読み込めませんでした。ページを読み込み直してください"},
        {"WorkStopped", Cause::WorkStopped, {}, "処理が途中で止まりました。もう一度押してください"},
        {"JobAlreadyOpen", Cause::JobAlreadyOpen, {}, "印刷ジョブがすでに開いています"},
        {"JobNotOpen", Cause::JobNotOpen, {}, "印刷ジョブが開いていません"},
        {"JobNotStarted", Cause::JobNotStarted, {}, "印刷ジョブを開始できません"},
        {"JobNotSent", Cause::JobNotSent, {}, "印刷ジョブを送信できませんでした"},
        {"JobNotSentBecause",
         Cause::JobNotSentBecause,
         {.detail = "プリンタ「q」が見つかりません"},
         "印刷ジョブを送信できませんでした: プリンタ「q」が見つかりません"},
        {"UnknownPicture", Cause::UnknownPicture, {}, "不明な画像です"},
        {"NoSuchPicture", Cause::NoSuchPicture, {.number = 99}, "存在しない絵です（99）"},
        {"JpegNoData", Cause::JpegNoData, {}, "JPEG 画像を読み込めません: データがありません"},
        {"JpegEmpty", Cause::JpegEmpty, {}, "JPEG 画像を読み込めません: 画像の大きさが 0 です"},
        {"JpegTooLarge",
         Cause::JpegTooLarge,
         {.width = 70000, .height = 3},
         "JPEG 画像を読み込めません: 画像が大きすぎます (70000 x 3)"},
        {"JpegUnreadable",
         Cause::JpegUnreadable,
         {.words = "Not a JPEG file"},
         "JPEG 画像を読み込めません: Not a JPEG file"},
        {"PictureUnreadable", Cause::PictureUnreadable, {}, "画像を読めません"},
        {"PictureBadDepth", Cause::PictureBadDepth, {}, "画像の階調が正しくありません"},
        {"PictureNotCompressed", Cause::PictureNotCompressed, {}, "画像を圧縮できません"},
        {"PictureNotPrintable",
         Cause::PictureNotPrintable,
         {.number = 7},
         "印刷できない画像です: Image7"},
        {"PdfCompressionNotStarted",
         Cause::PdfCompressionNotStarted,
         {},
         "PDF の圧縮を始められません"},
        {"PdfNotCompressed", Cause::PdfNotCompressed, {}, "PDF を圧縮できません"},
        {"BadPaperSize", Cause::BadPaperSize, {}, "用紙の大きさが正しくありません"},
        {"PdfNotSaved",
         Cause::PdfNotSaved,
         {.file = "/tmp/a.pdf", .words = "No space"},
         "PDF を保存できません: /tmp/a.pdf (No space)"},
        {"PageLimit",
         Cause::PageLimit,
         {.count = 50000},
         "印刷前の確認は 50000 枚までです。枚数を減らすか、印刷前に確認を外してください"},
        {"PaperChangedSinceRecorded",
         Cause::PaperChangedSinceRecorded,
         {},
         "用紙の大きさが確認したときと違います。もう一度押してください"},
        {"AnswerSheetNotPrinted",
         Cause::AnswerSheetNotPrinted,
         {.number = 3},
         "（3 枚目のこたえは印刷されていません）"},
        {"NoSuchButton", Cause::NoSuchButton, {.number = 46}, "ボタン 46 はありません"},
        {"NoSuchPage", Cause::NoSuchPage, {.number = 2}, "ページ 2 はありません"},
        {"NoSuchPaper", Cause::NoSuchPaper, {.paper = "A3"}, "用紙 A3 はありません"},
        {"NothingToPrint", Cause::NothingToPrint, {}, "印刷するシートがありません"},
        {"FileNotWritable",
         Cause::FileNotWritable,
         {.file = "/out/sheet-3.pdf", .systemError = ENOSPC},
         "ファイル「/out/sheet-3.pdf」に書き込めません（ディスクがいっぱいです）"},
        {"NoDefaultPrinter", Cause::NoDefaultPrinter, {}, "デフォルトプリンタが存在しません"},
        {"KeptQueueGone",
         Cause::KeptQueueGone,
         {.queue = "old"},
         "前回のプリンタ「old」が見つからないため、デフォルトプリンタに切り替えました"},
        {"QueueNotAccepting", Cause::QueueNotAccepting, server(),
         "プリンタ「q」は印刷ジョブを受け付けていません（busy）"},
        {"QueueNotFound", Cause::QueueNotFound, server(), "プリンタ「q」が見つかりません"},
        {"QueueQuestionRefused", Cause::QueueQuestionRefused, server(),
         "印刷サーバ「/run/cups.sock」がプリンタ「q」の問い合わせを断りました（busy）"},
        {"JobRefused", Cause::JobRefused, server(),
         "プリンタ「q」が印刷ジョブを受け付けませんでした（busy）"},
        {"NoJobId", Cause::NoJobId, server(),
         "印刷サーバ「/run/cups.sock」が印刷ジョブの番号を返しませんでした"},
        {"DefaultQuestionRefused", Cause::DefaultQuestionRefused, server(),
         "印刷サーバ「/run/cups.sock」が既定のプリンタの問い合わせを断りました（busy）"},
        {"ServerNameUnknown",
         Cause::ServerNameUnknown,
         {.server = "nowhere"},
         "印刷サーバ「nowhere」が見つかりません（名前を引けません）"},
        {"ConnectTimedOut",
         Cause::ConnectTimedOut,
         {.server = "s", .milliseconds = 5000},
         "印刷サーバ「s」が応答しません（5秒待っても接続できません）"},
        {"NoSocket",
         Cause::NoSocket,
         {.server = "s"},
         "印刷サーバ「s」に接続できません（ソケットがありません）"},
        {"ConnectRefused",
         Cause::ConnectRefused,
         {.server = "s"},
         "印刷サーバ「s」に接続できません（接続を拒まれました）"},
        {"NotConnected", Cause::NotConnected, {.server = "s"}, "印刷サーバ「s」に接続できません"},
        {"LookupTimedOut",
         Cause::LookupTimedOut,
         {.server = "s", .milliseconds = 1250},
         "印刷サーバ「s」が応答しません（1.3秒待っても名前を引けません）"},
        {"LoginDeclined",
         Cause::LoginDeclined,
         {.server = "s"},
         "印刷サーバ「s」がログインを求めましたが、ログインしませんでした"},
        {"LoginRefused",
         Cause::LoginRefused,
         {.server = "s", .count = 3},
         "印刷サーバ「s」がログインを受け付けませんでした（3 回とも断られました）"},
        {"LoginAsked",
         Cause::LoginAsked,
         {.server = "s"},
         "印刷サーバ「s」がログインを求めています。"},
        {"LoginAskedAgain",
         Cause::LoginAskedAgain,
         {.server = "s"},
         "パスワードが違います。印刷サーバ「s」にもう一度ログインしてください。"},
        {"RequestRefused",
         Cause::RequestRefused,
         {.server = "s", .queue = "q", .words = "Forbidden", .request = Request::Queue},
         "印刷サーバ「s」がプリンタ「q」の問い合わせを断りました（Forbidden）"},
        {"TimedOutAfterDocument", Cause::TimedOutAfterDocument, sending(),
         "印刷サーバ「print.example:8631」が応答しません（印刷データの送信のあと15秒待ちました。"
         "このシートはあとで印刷されることがあります）"},
        {"UnreadableAfterDocument", Cause::UnreadableAfterDocument, sending(),
         "印刷サーバ「print.example:8631」の印刷データの送信への返事が読めません"
         "（このシートはあとで印刷されることがあります）"},
        {"DroppedAfterDocument", Cause::DroppedAfterDocument, sending(),
         "印刷サーバ「print.example:8631」との接続が印刷データの送信のあと返事の前に切れました"
         "（このシートはあとで印刷されることがあります）"},
        {"RequestTimedOut",
         Cause::RequestTimedOut,
         {.server = "s", .request = Request::DefaultQueue, .milliseconds = 500},
         "印刷サーバ「s」が応答しません（既定のプリンタの問い合わせで0.5秒待ちました）"},
        {"UnreadableAnswer",
         Cause::UnreadableAnswer,
         {.server = "s", .request = Request::QueueList},
         "印刷サーバ「s」のプリンタの一覧の問い合わせへの返事が読めません"},
        {"CommunicationFailed",
         Cause::CommunicationFailed,
         {.server = "s", .words = "Bad file descriptor", .request = Request::Printer},
         "印刷サーバ「s」との通信に失敗しました（プリンタの問い合わせ: Bad file descriptor）"},
        {"DroppedDuringRequest",
         Cause::DroppedDuringRequest,
         {.server = "s", .request = Request::PrinterSettings},
         "印刷サーバ「s」との接続がプリンタの設定の問い合わせの途中で切れました"},
        {"WrittenToFiles",
         Cause::WrittenToFiles,
         {.planned = 5, .done = 2},
         "（5 枚のうち 2 枚をファイルに書きました）"},
        {"SentToServer",
         Cause::SentToServer,
         {.planned = 5, .done = 2},
         "（5 枚のうち 2 枚を送りました）"},
        {"SentToServerSomeMayPrint",
         Cause::SentToServerSomeMayPrint,
         {.count = 1, .planned = 5, .done = 2},
         "（5 枚のうち 2 枚を送りました。ほかに 1 枚があとで印刷されることがあります）"},
    };
    return table;
}

// Needs no setup or shared state, since wording depends on nothing but its arguments.
class WordingTest : public testing::TestWithParam<Case> {};

// Leaves the edition out, so it also pins the default: the PageLimit row expects the sentence
// about the box to untick, which is the desktop's.
TEST_P(WordingTest, WordsTheCauseWithItsFacts) {
    const Case& row = GetParam();
    EXPECT_EQ(wording(row.cause, row.facts), row.text);
}

// A row without a browser text falls back to the desktop's, and this holds each such cause to the
// same sentence in both editions.
TEST_P(WordingTest, BrowserSaysTheSameUnlessItHasItsOwnRow) {
    const Case& row = GetParam();
    // These two have browser texts of their own, tested separately below. A cause that gains one
    // must be left out here and given its own test, or its desktop sentence is expected of the
    // browser.
    if (row.cause != Cause::PageLimit && row.cause != Cause::OutOfMemory) {
        EXPECT_EQ(wording(row.cause, row.facts, Edition::Browser), row.text);
    }
}

// Makes one test per row and names it after the cause instead of its index, so a failure tells at
// once which sentence is wrong.
INSTANTIATE_TEST_SUITE_P(EveryCause, WordingTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

// Compares the set of causes tested here with the set the program words, in both directions: no
// cause twice, none missing and none extra.
TEST(WordingTableTest, EveryCauseHasARowAndATextHere) {
    std::set<Cause> tested;
    for (const Case& row : cases()) {
        // The set alone would swallow a repeated cause; the result of insert is what reveals it.
        EXPECT_TRUE(tested.insert(row.cause).second) << row.name << " twice";
    }
    for (const Cause cause : allCauses()) {
        EXPECT_EQ(tested.count(cause), 1U) << "cause " << static_cast<int>(cause) << " untested";
        // Words consists of nothing but {words}, so without details it is rightly empty. The other
        // texts have fixed characters of their own, and must show something even when no details
        // are given.
        if (cause != Cause::Words) {
            EXPECT_FALSE(wording(cause).empty()) << "cause " << static_cast<int>(cause);
        }
    }
    // With each cause of allCauses() found above, equal sizes mean that the table holds no cause
    // beyond them.
    EXPECT_EQ(tested.size(), allCauses().size());
}

// The desktop's sentence suggests unticking a box that the browser doesn't have, so the whole
// sentence is compared and not just the number in it.
TEST(WordingTableTest, BrowserHasItsOwnPageLimit) {
    EXPECT_EQ(wording(Cause::PageLimit, {.count = 50000}, Edition::Browser),
              "一度に用意できるのは 50000 枚までです。枚数を減らしてください");
}

// The browser's sentence also names what could not be done, which the desktop's leaves out.
TEST(WordingTableTest, BrowserSaysWhatRanShortOfMemory) {
    EXPECT_EQ(wording(Cause::OutOfMemory, {}, Edition::Browser),
              "メモリが足りないため、シートを用意できませんでした。枚数を減らしてください");
}

// The brackets belong to the placeholder and not to the text around it, so an absent detail must
// leave no empty "（）" behind. The first case has no words from the server.
TEST(WordingTableTest, BracketedFactsVanishWhenAbsent) {
    EXPECT_EQ(wording(Cause::QueueNotAccepting, {.queue = "q"}),
              "プリンタ「q」は印刷ジョブを受け付けていません");
    // Here systemError keeps its default of 0, which means the system gave no reason.
    EXPECT_EQ(wording(Cause::FileNotWritable, {.file = "f.pdf"}),
              "ファイル「f.pdf」に書き込めません");
}

// A server's or system's own words may contain braces. The server is set to "x" so that a second
// round of expansion would give "x" instead of the literal "{server}".
TEST(WordingTableTest, FactsAreNotReadAsPlaceholders) {
    EXPECT_EQ(wording(Cause::Words, {.server = "x", .words = "{server}"}), "{server}");
}

// Several errors share one sentence because the user's remedy is the same, such as a full disk and
// a used-up quota. EXDEV stands for the errors without a sentence of their own.
TEST(SystemReasonTest, NamesTheCommonFileErrors) {
    const struct {
        int error;
        std::string text;
    } rows[] = {
        {ENOSPC, "ディスクがいっぱいです"},
        {EDQUOT, "ディスクがいっぱいです"},
        {EACCES, "書き込む権限がありません"},
        {EPERM, "書き込む権限がありません"},
        {EROFS, "読み取り専用のファイルシステムです"},
        {ENOENT, "フォルダがありません"},
        {ENOTDIR, "フォルダがありません"},
        {ENAMETOOLONG, "名前が長すぎます"},
        {EEXIST, "同じ名前のファイルが多すぎます"},
        {EIO, "ディスクの読み書きに失敗しました"},
        {EXDEV, "システムのエラー " + std::to_string(EXDEV)},
    };
    // The errno value goes into the failure message, since rows that share a text could not be
    // told apart by it.
    for (const auto& row : rows) {
        EXPECT_EQ(systemReason(row.error), row.text) << "errno " << row.error;
    }
}

}  // namespace
}  // namespace horomi
