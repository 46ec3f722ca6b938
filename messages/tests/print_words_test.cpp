#include "messages/print_words.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace horomi {
namespace {

// The front-ends find each word by its key, and the progress and page
// numbers read as both front-ends show them.
TEST(PrintWords, KeyedOnceAndNumbersPutIn) {
    std::set<std::string_view> keys;
    for (const PrintWordRow& row : printWords()) {
        EXPECT_FALSE(row.text.empty()) << row.key;
        EXPECT_TRUE(keys.insert(row.key).second) << row.key << " names two words";
    }
    EXPECT_EQ(fillPrintWord(PrintWord::SheetsDone, 2, 5), "2 / 5 枚");
    EXPECT_EQ(fillPrintWord(PrintWord::PageOf, 0, 0), "0 / 0");
    EXPECT_EQ(printWord(PrintWord::PreviewTitle), "ホロミ - 印刷前の確認");
}

}  // namespace
}  // namespace horomi
