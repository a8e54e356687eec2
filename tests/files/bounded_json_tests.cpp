/*
 * Feeds text to the bounded JSON parser and checks what it takes and how it words a refusal. Valid
 * nesting is tried on both sides of the depth limit, then inputs far beyond it, then text that is
 * broken in other ways. RefusalText turns the thrown error into a string, so a test compares the
 * whole message. The last test goes through a file in a scratch folder, where the size limit
 * applies as well.
 */
#include "files/FilesFixture.h"

#include "files/UserFiles.h"

using files::FileError;
using files::Refusal;
using namespace files_test;

namespace {

// Nested(2) gives "[[1]]": depth counts the brackets around inner, and levels inside inner come on
// top.
std::string Nested(std::size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// What ParseBoundedJson refused with, or "" when it took the text.
std::string RefusalText(const std::string& text, int maxDepth = files::MaxJsonDepth) {
    try {
        files::ParseBoundedJson(text, maxDepth);
    } catch (const FileError& error) {
        EXPECT_EQ(error.refusal(), Refusal::NotJson);
        return error.what();
    }
    return "";
}

} // namespace

TEST(BoundedJson, NestingIsTakenUpToTheBoundAndRefusedPastIt) {
    EXPECT_EQ(files::ParseBoundedJson(Nested(files::MaxJsonDepth)).dump(),
              Nested(files::MaxJsonDepth));
    // Three objects around an empty list make four levels, so a bound of 4 takes it and 3 does
    // not.
    const std::string objects = "{\"a\":{\"b\":{\"c\":[]}}}";
    EXPECT_EQ(RefusalText(objects, 4), "");
    EXPECT_EQ(RefusalText(objects, 3), "it nests deeper than 3 levels");
    EXPECT_EQ(RefusalText(Nested(files::MaxJsonDepth + 1)), "it nests deeper than 64 levels");
}

TEST(BoundedJson, DeepInputsOfHundredsOfThousandsOfLevelsAreRefusedWithAShortMessage) {
    const std::string deepVersion =
        "{\"format\":\"trevalon-simulated-board\",\"version\":" + Nested(100'000) + "}";
    const std::string deepValue = "{\"latchEdit\":" + Nested(300'000, "{\"a\":\"b\"}") + "}";
    const std::string deepObjects = [] {
        std::string text;
        for (int level = 0; level < 300'000; ++level)
            text += "{\"k\":";
        return text + "0" + std::string(300'000, '}');
    }();
    // Nothing closes these lists, yet the depth is what gets reported, so the bound acts before
    // the end of the text is reached.
    const std::string unclosed = std::string(300'000, '[');
    for (const std::string* text : {&deepVersion, &deepValue, &deepObjects, &unclosed})
        EXPECT_EQ(RefusalText(*text), "it nests deeper than 64 levels");
}

TEST(BoundedJson, WhatIsNotJsonIsSaidWithoutQuotingTheInput) {
    const std::string longString = "{\"a\": \"" + std::string(200'000, 'x');
    const std::string longNumber = "[" + std::string(200'000, '9') + "]";
    // The opening part is 7 bytes, so the text ends at byte 200007 and the error is placed one
    // past it.
    EXPECT_EQ(RefusalText(longString), "it is not JSON (at byte 200008)");
    EXPECT_EQ(RefusalText(longNumber), "it is not JSON (a number out of range)");
    EXPECT_EQ(RefusalText(""), "it is not JSON (at byte 1)");
}

TEST(BoundedJson, ABriefValueIsCutForAMessage) {
    EXPECT_EQ(files::BriefJson(files::ParseBoundedJson("[1,2]")), "[1,2]");
    // For a string the opening quote comes on top of the 5 characters kept.
    EXPECT_EQ(files::BriefJson(nlohmann::json(std::string(100, 'v')), 5), "\"vvvvv...");
    EXPECT_EQ(files::BriefJson(files::ParseBoundedJson(Nested(60)), 6), "[[[[[[...");
}

TEST(BoundedJson, AJsonFileIsReadWithTheFileRulesAndTheBound) {
    ScratchFolder folder;
    // 1000 levels take 2001 bytes, under the limit of 4096, so the depth is refused and not the
    // size.
    PutFile(folder / "deep.json", Nested(1000));
    PutFile(folder / "good.json", "{\"version\": 1}");
    const files::ReadLimit limit{4096, "a board's state"};
    EXPECT_EQ(files::ReadJsonFile(folder / "good.json", limit)["version"], 1);
    try {
        files::ReadJsonFile(folder / "deep.json", limit);
        ADD_FAILURE() << "a deep file was taken";
    } catch (const FileError& error) {
        EXPECT_EQ(error.refusal(), Refusal::NotJson);
        EXPECT_EQ(std::string(error.what()), "Cannot read " + (folder / "deep.json").string() +
                                                 ": it nests deeper than 64 levels");
    }
}
