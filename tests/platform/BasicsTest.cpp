/*
 * Checks the small platform helpers: text conversion between UTF-8, Windows-1252 and UTF-16, file
 * name mapping, path checks, library loading and prompts. The conversion and naming tests hold
 * literal inputs against expected results, and their table rows stream the input into the failure
 * message so that a failing row can be found. The loader and prompt tests work on one object whose
 * state carries over from call to call, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/FileNames.h"
#include "platform/LibraryLoader.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "tests/support/ScriptedPrompt.h"

namespace tavrin {
namespace {

TEST(CodePage, Windows1252RoundTrip) {
  // The literals with a 5 are split because a hex escape takes in all hex digits after it: "\x805"
  // would be one oversized escape instead of byte 80 and the digit 5.
  const struct {
    const char* utf8;
    const char* cp1252;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xE9"},
      {"\xE2\x82\xAC" "5", "\x80" "5"},          // euro sign
      {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},  // curly quotes
      {"\xC3\xBF", "\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
  }
}

TEST(CodePage, OutsideCharactersAndBrokenUtf8BecomeQuestionMarks) {
  // Replacement counts characters, not bytes: the three bytes E4 B8 AD give a single question
  // mark.
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");       // a CJK character
  EXPECT_EQ(Utf8ToCp1252("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");              // cut-off sequence
  EXPECT_EQ(Utf8ToCp1252("\xE2" "A"), "?A");          // cut off by a plain letter, which stays
  // C0 AF carries the bits of 2F, a slash, in two bytes where one is enough. Decoding it would let
  // a slash appear that a byte-wise check had not seen.
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "?");            // overlong form
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));           // surrogate
  EXPECT_TRUE(IsValidUtf8("\xE2\x82\xAC"));
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  std::string all;
  // Starts at 1, so NUL is left out. The range includes 81, 8D, 8F, 90 and 9D, which Windows-1252
  // leaves unassigned; they too must come back unchanged instead of as question marks.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

// The emoji shows the arithmetic: 1F600 less 10000 is F600, whose upper ten bits give D83D and
// lower ten bits DE00.
TEST(CodePage, Utf16RoundTripPairsSurrogates) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},  // outside the basic plane: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

// A broken sequence yields one U+FFFD as a whole, even the four bytes F4 90 80 80, while stray
// bytes that start no sequence yield one each.
TEST(CodePage, BrokenTextBecomesReplacementCharacters) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } broken8[] = {
      {"a\xE2\x82", u"a\uFFFD"},         // cut off by the end
      {"\xE2" "A", u"\uFFFDA"},           // cut off by a plain letter, which stays
      {"\xC0\x80", u"\uFFFD"},           // overlong form of NUL
      {"\xED\xA0\x80", u"\uFFFD"},       // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},   // beyond U+10FFFF
      {"\x80\xFF", u"\uFFFD\uFFFD"},     // stray bytes
  };
  for (const auto& c : broken8) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
  // Built from code units because a universal character name cannot denote a lone surrogate. EF BF
  // BD is U+FFFD in UTF-8.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, u'x'}), "\xEF\xBF\xBDx");  // high surrogate alone
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', 0xDE00}), "x\xEF\xBF\xBD");  // low surrogate alone
}

// The suffix is matched without regard to case and the stem keeps its spelling. An unmapped suffix
// stays, and so does a name that is only a suffix, which would otherwise lose its stem.
TEST(FileNames, WindowsNamesMapToPlatformNames) {
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"Tavrin.exe", "Tavrin"},        {"TavrinDLL.dll", "TavrinDLL.so"}, {"Mobile Tavrin.lnk", "Mobile Tavrin.desktop"},
      {"build.bat", "build.sh"},       {"UserGuide.chm", "UserGuide.html"}, {"RAPI.DLL", "RAPI.so"},
      {"Resources.rs", "Resources.rs"}, {".exe", ".exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlatformFileName(c.from), c.to) << c.from;
}

TEST(Paths, JoinAndSafety) {
  EXPECT_EQ(JoinPath("/a/b", "c"), "/a/b/c");
  EXPECT_EQ(JoinPath("/a/b/", "/c"), "/a/b/c");
  EXPECT_EQ(JoinPath("", "c"), "c");
  // A ".." part is refused wherever it stands, even in "x/..", which would not climb above the
  // starting folder.
  for (const char* bad : {"", "/etc/passwd", "..", "a/../../b", "../x", "x/.."}) {
    EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
  }
  for (const char* good : {"a", "a/b.txt", "images/x..y.png", "..hidden"}) EXPECT_TRUE(IsSafeRelativePath(good)) << good;
  EXPECT_FALSE(IsSafePathPart("a/b"));
  // The explicit length keeps the NUL and the b; built from the literal alone, the string would
  // end after the a and pass as an ordinary name.
  EXPECT_FALSE(IsSafePathPart(std::string("a\0b", 3)));
  EXPECT_TRUE(IsSafePathPart("Orders"));
}

// A failed load must leave the object usable: it holds an error text, answers lookups with null
// and can still load another library.
TEST(LibraryLoader, MissingLibraryOrSymbolIsAResult) {
  CLoadedLibrary library;
  EXPECT_FALSE(library.Load("NoSuchLibrary.dll", ::testing::TempDir()));
  EXPECT_FALSE(library.Error().empty());
  EXPECT_EQ(library.Symbol("anything"), nullptr);
  ASSERT_TRUE(library.Load("libm.so.6"));
  EXPECT_NE(library.Symbol("cos"), nullptr);
  EXPECT_EQ(library.Symbol("no_such_export_here"), nullptr);
}

TEST(Prompt, ScriptedPromptRecordsAndAnswers) {
  CScriptedPrompt scripted;
  scripted.messageAnswers = {PromptAnswer::No};
  scripted.pathAnswers = {std::string("/tmp/x.mdb")};
  {
    // The guard makes the scripted prompt current until the block ends. The prompt is declared
    // outside so that it outlives the guard and its records can be read afterwards.
    CPromptGuard guard(scripted);
    EXPECT_FALSE(AskYesNo("Really?", "Mobile Tavrin"));
    EXPECT_TRUE(AskYesNo("Again?", "Mobile Tavrin")) << "an empty queue answers the first button";
    EXPECT_EQ(CurrentPrompt().ChooseOpenFile("Open", {}, "/"), "/tmp/x.mdb");
    EXPECT_EQ(CurrentPrompt().ChooseFolder("Folder", "/"), std::nullopt);
  }
  // Two questions and two choosers make four records, while MessageTexts returns just the two
  // questions. Asserted because the next lines index into the list.
  ASSERT_EQ(scripted.asked.size(), 4u);
  EXPECT_EQ(scripted.asked[0].icon, PromptIcon::Question);
  EXPECT_EQ(scripted.asked[0].buttons, PromptButtons::YesNo);
  EXPECT_EQ(scripted.MessageTexts(), (std::vector<std::string>{"Really?", "Again?"}));
  EXPECT_FALSE(AskYesNo("headless", "x")) << "without a prompt installed, questions are declined";
}

}  // namespace
}  // namespace tavrin
