/*
 * Checks how a debug log over a text edit splits text into lines and when it adds a separator.
 */
#include "PanelFixture.h"

#include "tools/Memo.h"

// The debug log's rules, shared by every tool that writes into it.
TEST(DebugLog, LinesBreaksAndTheSeparatorRule) {
    QPlainTextEdit memo;
    tools::DebugLog log(&memo);
    log.separate();
    EXPECT_EQ(log.count(), 0) << "an empty log gets no separator";

    // The final break opens an empty third line, so the separate() that follows has nothing to
    // add.
    log.append("one\r\ntwo\r\n");
    EXPECT_EQ(log.lines(), QStringList({"one", "two", ""}));
    log.separate();
    EXPECT_EQ(log.count(), 3) << "the last line is already empty";

    log.append("three");
    log.separate();
    EXPECT_EQ(log.lines(), QStringList({"one", "two", "", "three", ""}));

    log.clear();
    log.append("");
    EXPECT_EQ(log.lines(), QStringList({""})) << "one empty line is a line";
    log.append("after");
    EXPECT_EQ(log.lines(), QStringList({"", "after"}));
}
