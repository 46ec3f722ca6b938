/*
 * Turns a cause and its details into the sentence the user reads. wording picks a row by the
 * cause's value, chooses the desktop or browser text, and hands it to expand, which copies the
 * text and asks fact for the value of each {name}. fact looks in the tables of text and number
 * members first and then handles the derived names, calling expand again for {request}, whose own
 * text may name the queue. The tables are fixed at compile time, and static checks tie their order
 * or size to the enums that index them.
 */
#include "messages/wording.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>

namespace horomi {
namespace {

// A row words one cause. In the text, {name} stands for a fact:
//   {server} {queue} {file} {paper} {words} {detail}  as they are;
//   {request}  what was asked (the requests' table below);
//   {seconds}  ErrorDetails::milliseconds in seconds, to a tenth;
//   {number} {count} {planned} {done} {width} {height}  in decimal;
//   {?words}   "（words）", or nothing when there are none;
//   {?reason}  "（the system's reason）", or nothing when errno is 0.
// `browser` is the browser edition's wording, where the window's is wrong there.
struct Row {
    Cause cause;
    std::string_view desktop;
    // Left empty where one sentence serves both editions; wording then takes the desktop's.
    std::string_view browser = {};
};

constexpr std::array kRows = {
    Row{Cause::Words, "{words}"},
    Row{Cause::Unexpected, "予期しないエラーが起きました"},
    Row{Cause::OutOfMemory, "メモリが足りません。枚数を減らしてください。",
        "メモリが足りないため、シートを用意できませんでした。枚数を減らしてください"},
    Row{Cause::Cancelled, "印刷を取り消しました"},
    Row{Cause::PicturesNotLoaded,
        "シートの絵を読み込めませんでした。ページを読み込み直してください"},
    Row{Cause::WorkStopped, "処理が途中で止まりました。もう一度押してください"},

    Row{Cause::JobAlreadyOpen, "印刷ジョブがすでに開いています"},
    Row{Cause::JobNotOpen, "印刷ジョブが開いていません"},
    Row{Cause::JobNotStarted, "印刷ジョブを開始できません"},
    Row{Cause::JobNotSent, "印刷ジョブを送信できませんでした"},
    Row{Cause::JobNotSentBecause, "印刷ジョブを送信できませんでした: {detail}"},
    Row{Cause::UnknownPicture, "不明な画像です"},

    Row{Cause::NoSuchPicture, "存在しない絵です（{number}）"},
    Row{Cause::JpegNoData, "JPEG 画像を読み込めません: データがありません"},
    Row{Cause::JpegEmpty, "JPEG 画像を読み込めません: 画像の大きさが 0 です"},
    Row{Cause::JpegTooLarge, "JPEG 画像を読み込めません: 画像が大きすぎます ({width} x {height})"},
    Row{Cause::JpegUnreadable, "JPEG 画像を読み込めません: {words}"},
    Row{Cause::PictureUnreadable, "画像を読めません"},
    Row{Cause::PictureBadDepth, "画像の階調が正しくありません"},
    Row{Cause::PictureNotCompressed, "画像を圧縮できません"},
    Row{Cause::PictureNotPrintable, "印刷できない画像です: Image{number}"},
    Row{Cause::PdfCompressionNotStarted, "PDF の圧縮を始められません"},
    Row{Cause::PdfNotCompressed, "PDF を圧縮できません"},
    Row{Cause::BadPaperSize, "用紙の大きさが正しくありません"},
    Row{Cause::PdfNotSaved, "PDF を保存できません: {file} ({words})"},

    // The browser records every press, so it has no box to untick.
    Row{Cause::PageLimit,
        "印刷前の確認は {count} 枚までです。枚数を減らすか、印刷前に確認を外してください",
        "一度に用意できるのは {count} 枚までです。枚数を減らしてください"},
    Row{Cause::PaperChangedSinceRecorded,
        "用紙の大きさが確認したときと違います。もう一度押してください"},
    Row{Cause::AnswerSheetNotPrinted, "（{number} 枚目のこたえは印刷されていません）"},
    Row{Cause::NoSuchButton, "ボタン {number} はありません"},
    Row{Cause::NoSuchPage, "ページ {number} はありません"},
    Row{Cause::NoSuchPaper, "用紙 {paper} はありません"},
    Row{Cause::NothingToPrint, "印刷するシートがありません"},

    Row{Cause::FileNotWritable, "ファイル「{file}」に書き込めません{?reason}"},
    Row{Cause::NoDefaultPrinter, "デフォルトプリンタが存在しません"},
    Row{Cause::KeptQueueGone,
        "前回のプリンタ「{queue}」が見つからないため、デフォルトプリンタに切り替えました"},
    Row{Cause::QueueNotAccepting, "プリンタ「{queue}」は印刷ジョブを受け付けていません{?words}"},
    Row{Cause::QueueNotFound, "プリンタ「{queue}」が見つかりません"},
    Row{Cause::QueueQuestionRefused,
        "印刷サーバ「{server}」がプリンタ「{queue}」の問い合わせを断りました{?words}"},
    Row{Cause::JobRefused, "プリンタ「{queue}」が印刷ジョブを受け付けませんでした{?words}"},
    Row{Cause::NoJobId, "印刷サーバ「{server}」が印刷ジョブの番号を返しませんでした"},
    Row{Cause::DefaultQuestionRefused,
        "印刷サーバ「{server}」が既定のプリンタの問い合わせを断りました{?words}"},

    Row{Cause::ServerNameUnknown, "印刷サーバ「{server}」が見つかりません（名前を引けません）"},
    Row{Cause::ConnectTimedOut,
        "印刷サーバ「{server}」が応答しません（{seconds}秒待っても接続できません）"},
    Row{Cause::NoSocket, "印刷サーバ「{server}」に接続できません（ソケットがありません）"},
    Row{Cause::ConnectRefused, "印刷サーバ「{server}」に接続できません（接続を拒まれました）"},
    Row{Cause::NotConnected, "印刷サーバ「{server}」に接続できません"},
    Row{Cause::LookupTimedOut,
        "印刷サーバ「{server}」が応答しません（{seconds}秒待っても名前を引けません）"},
    Row{Cause::LoginDeclined,
        "印刷サーバ「{server}」がログインを求めましたが、ログインしませんでした"},
    Row{Cause::LoginRefused,
        "印刷サーバ「{server}」がログインを受け付けませんでした（{count} 回とも断られました）"},
    Row{Cause::LoginAsked, "印刷サーバ「{server}」がログインを求めています。"},
    Row{Cause::LoginAskedAgain,
        "パスワードが違います。印刷サーバ「{server}」にもう一度ログインしてください。"},
    Row{Cause::RequestRefused, "印刷サーバ「{server}」が{request}を断りました（{words}）"},
    Row{Cause::TimedOutAfterDocument,
        "印刷サーバ「{server}」が応答しません（{request}のあと{seconds}秒待ちました。"
        "このシートはあとで印刷されることがあります）"},
    Row{Cause::UnreadableAfterDocument,
        "印刷サーバ「{server}」の{request}への返事が読めません"
        "（このシートはあとで印刷されることがあります）"},
    Row{Cause::DroppedAfterDocument,
        "印刷サーバ「{server}」との接続が{request}のあと返事の前に切れました"
        "（このシートはあとで印刷されることがあります）"},
    Row{Cause::RequestTimedOut,
        "印刷サーバ「{server}」が応答しません（{request}で{seconds}秒待ちました）"},
    Row{Cause::UnreadableAnswer, "印刷サーバ「{server}」の{request}への返事が読めません"},
    Row{Cause::CommunicationFailed,
        "印刷サーバ「{server}」との通信に失敗しました（{request}: {words}）"},
    Row{Cause::DroppedDuringRequest, "印刷サーバ「{server}」との接続が{request}の途中で切れました"},

    Row{Cause::WrittenToFiles, "（{planned} 枚のうち {done} 枚をファイルに書きました）"},
    Row{Cause::SentToServer, "（{planned} 枚のうち {done} 枚を送りました）"},
    Row{Cause::SentToServerSomeMayPrint,
        "（{planned} 枚のうち {done} 枚を送りました。ほかに {count} "
        "枚があとで印刷されることがあります）"},
};

// wording indexes the table by the cause's value without searching, so a row out of place would
// give the wrong sentence for a failure. This makes that a compile error.
constexpr bool rowsInCauseOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<std::size_t>(kRows[i].cause) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInCauseOrder(), "one row per cause, in the order of Cause");
// Catches missing rows at the end, which the order check can't see because it walks only the rows
// present. A cause added after this one must be named here too.
static_assert(kRows.back().cause == Cause::SentToServerSomeMayPrint, "a cause without a row");

// Indexed by Request, so the order must follow that enum; None gives an empty text. These are noun
// phrases that fit into the middle of a row's sentence.
constexpr std::array<std::string_view, 7> kRequests = {
    "",
    "プリンタ「{queue}」の問い合わせ",
    "印刷データの送信",
    "既定のプリンタの問い合わせ",
    "プリンタの一覧の問い合わせ",
    "プリンタの問い合わせ",
    "プリンタの設定の問い合わせ",
};
// Ties the size to the last request, so one added before PrinterSettings without a text fails to
// compile. The order is not checked.
static_assert(static_cast<std::size_t>(Request::PrinterSettings) + 1 == kRequests.size());

// Copied from the rows at compile time, so the list of causes can't drift from the table.
// allCauses returns a view of it.
constexpr std::array kCauses = [] {
    std::array<Cause, kRows.size()> causes{};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        causes[i] = kRows[i].cause;
    }
    return causes;
}();

// Seconds to a tenth, without a trailing ".0".
std::string secondsOf(std::int64_t milliseconds) {
    // Adding 50 rounds to the nearest tenth: 1250 gives 1300 / 100 = 13 and reads "1.3", 15000
    // gives 150 and reads "15", and 500 gives 5 and reads "0.5". Anything from 0 to 49 ms reads
    // "0".
    const auto tenths = (milliseconds + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += '.';
        text += std::to_string(tenths % 10);
    }
    return text;
}

// Empty text gets no brackets, which is what makes {?words} vanish from a sentence.
std::string bracketed(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::string out = "（";
    out += text;
    out += "）";
    return out;
}

// Declared ahead because expand and fact call each other. The recursion ends since the request
// texts name only {queue}, which is returned as it stands; a request text that named {request}
// would never finish.
std::string fact(std::string_view name, const ErrorDetails& facts);

// Goes through the text once, from left to right. What fact returns is appended and not scanned
// again, so a file name or a server's message containing "{server}" is shown literally.
std::string expand(std::string_view text, const ErrorDetails& facts) {
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        // Covers both a text with no further "{" and a "{" that is never closed: the rest is
        // copied as it is.
        if (close == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        // Passes the name without its braces: for "{queue}" that is "queue".
        out += fact(text.substr(open + 1, close - open - 1), facts);
        at = close + 1;
    }
    return out;
}

// The facts a text names as they are, and those it names as numbers.
struct TextFact {
    std::string_view name;
    // A pointer to the member, so that a new text detail needs just a row in the table below and
    // no further branch in fact.
    std::string ErrorDetails::*member;
};
constexpr std::array kTextFacts = {
    TextFact{"server", &ErrorDetails::server}, TextFact{"queue", &ErrorDetails::queue},
    TextFact{"file", &ErrorDetails::file},     TextFact{"paper", &ErrorDetails::paper},
    TextFact{"words", &ErrorDetails::words},   TextFact{"detail", &ErrorDetails::detail},
};
struct NumberFact {
    std::string_view name;
    std::int64_t ErrorDetails::*member;
};
constexpr std::array kNumberFacts = {
    NumberFact{"number", &ErrorDetails::number},   NumberFact{"count", &ErrorDetails::count},
    NumberFact{"planned", &ErrorDetails::planned}, NumberFact{"done", &ErrorDetails::done},
    NumberFact{"width", &ErrorDetails::width},     NumberFact{"height", &ErrorDetails::height},
};

// Finds the value for one placeholder name. Plain members come from the two tables; the names
// after them are computed from a member or depend on one being set.
std::string fact(std::string_view name, const ErrorDetails& facts) {
    for (const TextFact& text : kTextFacts) {
        if (name == text.name) {
            return facts.*text.member;
        }
    }
    for (const NumberFact& number : kNumberFacts) {
        if (name == number.name) {
            return std::to_string(facts.*number.member);
        }
    }
    if (name == "request") {
        // Expanded in turn because the phrase for Request::Queue holds {queue}: with queue "q" it
        // becomes プリンタ「q」の問い合わせ before it enters the sentence.
        return expand(kRequests.at(static_cast<std::size_t>(facts.request)), facts);
    }
    if (name == "seconds") {
        return secondsOf(facts.milliseconds);
    }
    if (name == "?words") {
        return bracketed(facts.words);
    }
    if (name == "?reason" && facts.systemError != 0) {
        return bracketed(systemReason(facts.systemError));
    }
    // Reached when errno is 0. Without this branch the name would count as unknown and "{?reason}"
    // would appear in the sentence.
    if (name == "?reason") {
        return {};
    }
    // An unknown name is put back with its braces, so a misspelt placeholder stays visible in the
    // message instead of leaving a gap.
    std::string unknown = "{";
    unknown += name;
    unknown += '}';
    return unknown;
}

}  // namespace

std::string wording(Cause cause, const ErrorDetails& facts, Edition edition) {
    const auto index = static_cast<std::size_t>(cause);
    // An enum can hold a value outside its named ones, for instance after a cast from a number.
    // Such a value gets the sentence for Unexpected instead of reading past the table.
    if (index >= kRows.size()) {
        return expand(kRows[static_cast<std::size_t>(Cause::Unexpected)].desktop, facts);
    }
    const Row& row = kRows[index];
    // The browser's text is used only if the row has one; otherwise both editions share the
    // desktop's.
    const bool own = edition == Edition::Browser && !row.browser.empty();
    return expand(own ? row.browser : row.desktop, facts);
}

// Words an errno value for failures in writing a file, without the brackets, which fact adds. An
// error not listed still gives its number, so the result is never empty.
std::string systemReason(int error) {
    switch (error) {
        // EDQUOT is not defined on every platform, so its case is compiled in only where it
        // exists. It shares this sentence because to the user a used-up quota is also a lack of
        // room.
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "ディスクがいっぱいです";
        case EACCES:
        case EPERM:
            return "書き込む権限がありません";
        case EROFS:
            return "読み取り専用のファイルシステムです";
        case ENOENT:
        case ENOTDIR:
            return "フォルダがありません";
        case ENAMETOOLONG:
            return "名前が長すぎます";
        case EEXIST:
            return "同じ名前のファイルが多すぎます";
        case EIO:
            return "ディスクの読み書きに失敗しました";
        default: {
            std::string text = "システムのエラー ";
            text += std::to_string(error);
            return text;
        }
    }
}

// In the order of Cause, one entry per row. The view refers to a constant with static storage, so
// it stays valid for the whole run.
std::span<const Cause> allCauses() { return kCauses; }

}  // namespace horomi
