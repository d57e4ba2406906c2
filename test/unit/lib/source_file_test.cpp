/*
 * Checks how source text is stored line by line, how input lines map to file lines, and how ranges
 * are turned into the texts and caret markers of diagnostics. Most tests fill an InputSources,
 * build SourceInfo ranges that point into it, and compare the exact strings. Lines count from one
 * and columns from zero, with the end column exclusive. Text can be appended until the sources are
 * sealed, so some tests query the same range before and after the last line grows. The width of a
 * quoted line can come from COLUMNS, which tests depending on it set or clear through a guard.
 */
#include "lib/source_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/exceptions.h"
#include "lib/gc.h"

namespace P4::Util {
namespace {

/// Sets or clears COLUMNS for one test and restores it afterwards.
class ColumnsGuard {
    // Empty optional means the variable was unset, which differs from being set to an empty
    // string.
    std::optional<std::string> saved;

 public:
    explicit ColumnsGuard(const char *value) {
        // The value is copied into a string because setenv or unsetenv may invalidate the pointer
        // that getenv returned.
        if (const char *old = std::getenv("COLUMNS")) saved = old;
        if (value)
            setenv("COLUMNS", value, 1);
        else
            unsetenv("COLUMNS");
    }
    ~ColumnsGuard() {
        if (saved)
            setenv("COLUMNS", saved->c_str(), 1);
        else
            unsetenv("COLUMNS");
    }
};

// The object is created on the heap so that ranges pointing to it remain usable after this helper
// returns.
InputSources *sourcesOf(const char *text) {
    auto *sources = new InputSources;
    sources->appendText(text);
    return sources;
}

// The end is exclusive: columns 4 to 7 on one line cover the three characters at 4, 5 and 6.
SourceInfo range(const InputSources *s, unsigned l1, unsigned c1, unsigned l2, unsigned c2) {
    return SourceInfo(s, SourcePosition(l1, c1), SourcePosition(l2, c2));
}

TEST(InputSources, FreshHasOneEmptyLine) {
    InputSources sources;
    EXPECT_EQ(sources.getCurrentPosition(), SourcePosition(1, 0));
    EXPECT_EQ(sources.getCurrentLineNumber(), 1u);
    // The empty line being filled has number 1 but is not yet counted.
    EXPECT_EQ(sources.lineCount(), 0u);
    EXPECT_EQ(sources.getSourceLine(1).toString(), "(1)");
    EXPECT_EQ(sources.getLine(0), "");
}

TEST(InputSources, SplitsOnLineFeedAndCrLfOnly) {
    InputSources sources;
    // Two lines result, because the lone carriage return between b and c stays inside its line.
    // Line endings are kept in the stored text.
    sources.appendText("a\r\nb\rc\n");
    EXPECT_EQ(sources.getLine(1), "a\r\n");
    EXPECT_EQ(sources.getLine(2), "b\rc\n");
    EXPECT_EQ(sources.getLine(3), "");
    EXPECT_EQ(sources.getCurrentLineNumber(), 3u);
    EXPECT_EQ(sources.lineCount(), 2u);
    sources.appendText("");
    sources.appendText("de");
    EXPECT_EQ(sources.getCurrentPosition(), SourcePosition(3, 2));
    EXPECT_EQ(sources.lineCount(), 3u);
}

TEST(InputSources, LineMarkersMapFollowingLines) {
    struct Case {
        const char *file;
        unsigned markerLine;
        std::vector<std::pair<unsigned, unsigned>> expected;  // input line → file line
    };
    const Case cases[] = {
        {"x.p4", 10, {{5, 9}, {6, 10}, {7, 11}}},
        {"f", 0, {{5, 0}, {6, 0}, {7, 1}}},
    };
    for (const auto &c : cases) {
        InputSources sources;
        sources.appendText("1\n2\n3\n4\n");
        sources.mapLine(c.file, c.markerLine);
        sources.mapLine("ignored.p4", 100);  // same current line: the first wins
        sources.appendText("5\n6\n7\n");
        // Lines before the first mapping keep their input number and have no file name.
        EXPECT_EQ(sources.getSourceLine(4).toString(), "(4)");
        for (auto [line, mapped] : c.expected) {
            SourceFileLine result = sources.getSourceLine(line);
            EXPECT_EQ(result.fileName, c.file) << line;
            EXPECT_EQ(result.sourceLine, mapped) << c.file << " line " << line;
        }
    }
}

TEST(SourceInfo, PositionTexts) {
    InputSources sources;
    sources.mapLine("prog.p4", 12);  // line 1 is the marker, line 2 is line 12
    sources.appendText("# 12 \"prog.p4\"\n  x = y;\n");
    SourceInfo info = range(&sources, 2, 2, 2, 7);
    // The range form prints raw input positions, while the position string and line number go
    // through the mapping.
    EXPECT_EQ(info.toString(), "(2:2)-(2:7)");
    EXPECT_EQ(info.toPositionString(), "prog.p4(12)");
    EXPECT_EQ(info.getSourceFile(), "prog.p4");
    EXPECT_EQ(info.getLineNum(), "12");
    unsigned line = 0, column = 0;
    EXPECT_EQ(info.toSourcePositionData(&line, &column), "prog.p4");
    EXPECT_EQ(line, 12u);
    EXPECT_EQ(column, 2u);
    // Both output pointers are optional; the file name is returned regardless.
    EXPECT_EQ(info.toSourcePositionData(nullptr, nullptr), "prog.p4");
    std::ostringstream out;
    out << info;
    EXPECT_EQ(out.str(), "(2:2)-(2:7)");
}

TEST(SourceInfo, FragmentsWithoutCutting) {
    // Clearing COLUMNS keeps the environment of whoever runs the tests from changing the width.
    ColumnsGuard columns(nullptr);
    auto *s = sourcesOf("\tx\nsecond\n  abcdefg\nfour\nfive\nlast");
    struct Case {
        SourceInfo info;
        bool useMarker;
        const char *expected;
    };
    // The marker line repeats the tabs before the range so that carets align whatever the tab
    // width. A range from column 4 to 12 gives 8 carets although the line ends at 9, and without a
    // marker its line is still present but empty.
    const Case cases[] = {
        {range(s, 3, 4, 3, 7), true, "  abcdefg\n    ^^^\n"},
        {range(s, 3, 4, 3, 4), true, "  abcdefg\n    ^\n"},     // zero width: one caret
        {range(s, 3, 4, 3, 12), true, "  abcdefg\n    ^^^^^^^^\n"},  // end past the line
        {range(s, 1, 1, 1, 2), true, "\tx\n\t^\n"},           // tabs copied into the marker
        {range(s, 3, 2, 5, 1), true, "  abcdefg\n  ^\n"},      // first line, one caret
        {range(s, 6, 0, 6, 4), true, "last\n^^^^\n"},          // unterminated last line
        {range(s, 3, 4, 3, 7), false, "  abcdefg\n\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.info.toSourceFragment(-1, c.useMarker), c.expected) << c.info;
}

TEST(SourceInfo, FragmentsCutToWidth) {
    std::string line;
    for (int i = 0; i < 200; ++i) line += static_cast<char>('a' + i % 26);
    auto *s = sourcesOf(line.c_str());
    struct Case {
        unsigned start, end;
        std::string shown;
        std::string marker;
    };
    // The width of 40 includes the dots. For 100 to 105, 34 characters starting at 85 stand
    // between two sets of dots, and the first caret is at 3 + (100 - 85) = 18. Near the end of the
    // line only the left side is cut: 3 + 37 = 40, with the caret at 3 + (190 - 163) = 30. Near
    // the start only the right side is cut, so the marker keeps its column.
    const Case cases[] = {
        {100, 105, "..." + line.substr(85, 34) + "...", std::string(18, ' ') + "^^^^^"},
        {190, 195, "..." + line.substr(163, 37), std::string(30, ' ') + "^^^^^"},
        {5, 8, line.substr(0, 37) + "...", std::string(5, ' ') + "^^^"},
    };
    for (const auto &c : cases) {
        SourceInfo info = range(s, 1, c.start, 1, c.end);
        EXPECT_EQ(s->getSourceFragment(info, 40, true), c.shown + "\n" + c.marker + "\n")
            << c.start;
    }
}

// Columns in a range count bytes, whereas the marker counts characters. In the first case the
// range starts at byte 5, after two characters of two bytes and a space, so three blanks precede
// the carets.
TEST(SourceInfo, Utf8TextTakesAColumnACharacter) {
    ColumnsGuard columns(nullptr);
    const std::string e = "\xc3\xa9";  // one character, two bytes
    auto *s = sourcesOf((e + e + " ab\n\xe9\xe9 ab\n").c_str());
    // Before the range and under it, a character is one mark; a byte that
    // is no UTF-8 (Latin-1) is one of its own.
    EXPECT_EQ(range(s, 1, 5, 1, 7).toSourceFragment(), e + e + " ab\n   ^^\n");
    EXPECT_EQ(range(s, 1, 0, 1, 4).toSourceFragment(), e + e + " ab\n^^\n");
    EXPECT_EQ(range(s, 2, 3, 2, 5).toSourceFragment(), "\xe9\xe9 ab\n   ^^\n");

    // A cut never falls inside a character.
    std::string many;
    for (int i = 0; i < 50; ++i) many += e;
    auto *t = sourcesOf((many + " ab " + many).c_str());
    std::string seven, eight;
    for (int i = 0; i < 7; ++i) seven += e;
    eight = seven + e;
    // The width is spent in bytes. After the dots 37 bytes remain, but the last one would split a
    // character, so 36 bytes, or 18 characters, are shown.
    EXPECT_EQ(t->getSourceFragment(range(t, 1, 0, 1, 2), 40, true),
              many.substr(0, 36) + "...\n^\n");
    // The text window holds 14 + 4 + 16 = 34 bytes, which with both sets of dots makes 40. The
    // marker is indented by three dots, seven characters and one space, hence 11.
    EXPECT_EQ(t->getSourceFragment(range(t, 1, 101, 1, 103), 40, true),
              "..." + seven + " ab " + eight + "...\n" + std::string(11, ' ') + "^^\n");
}

TEST(SourceInfo, ColumnsDecidesTheWidth) {
    std::string line(200, 'x');
    line += "\n";
    auto *s = sourcesOf(line.c_str());
    SourceInfo info = range(s, 1, 0, 1, 1);
    struct Case {
        const char *columns;  // null: unset
        std::size_t shownLength;
    };
    // Unset means 100. A leading blank and trailing letters around a number are tolerated, so "
    // 50x" gives 50. Values that are too small, negative, empty or not numeric turn cutting off,
    // and all 200 characters appear.
    const Case cases[] = {
        {nullptr, 100}, {"40", 40}, {" 50x", 50}, {"10", 200}, {"0", 200},
        {"abc", 200},   {"", 200},  {"-3", 200},
    };
    for (const auto &c : cases) {
        // The guard lives for one iteration, so the old value is back before the next case is set.
        ColumnsGuard columns(c.columns);
        std::string fragment = info.toSourceFragment().string();
        EXPECT_EQ(fragment.find('\n'), c.shownLength) << (c.columns ? c.columns : "unset");
    }
}

TEST(SourceInfo, LineBeingReadIsCompletedFromTheReadAhead) {
    auto *s = sourcesOf("one\ntw");
    SourceInfo first = range(s, 1, 0, 1, 3), last = range(s, 2, 0, 2, 2);
    // The callback supplies what follows the stored text: "tw" and "o three\n" join into "two
    // three\n" for display.
    s->setLineRest([] { return std::string("o three\n"); });
    // Only the line still being filled is completed; what is stored, the
    // positions and the brief form stay as read.
    EXPECT_EQ(last.toSourceFragment(), "two three\n^^\n");
    EXPECT_EQ(first.toSourceFragment(), "one\n^^^\n");
    EXPECT_EQ(last.toBriefSourceFragment(), "tw");
    EXPECT_EQ(s->getLine(2), "tw");
    EXPECT_EQ(s->getCurrentPosition(), SourcePosition(2, 2));
    // Clearing the callback brings back the plain stored text, which shows that the completed line
    // was not kept.
    s->setLineRest(nullptr);
    EXPECT_EQ(last.toSourceFragment(), "tw\n^^\n");
}

TEST(SourceInfo, NothingToShowGivesEmptyTexts) {
    auto *s = sourcesOf("one\ntwo\n");
    // Neither form points to sources: the second carries its own file name, line and brief text,
    // but the functions that quote stored text treat it as not valid.
    const SourceInfo cases[] = {SourceInfo(), SourceInfo("prog.p4"_cs, 3, 4, "x = 1;"_cs)};
    for (const auto &info : cases) {
        EXPECT_FALSE(info.isValid());
        EXPECT_EQ(info.toSourceFragment(), "");
        EXPECT_EQ(info.toBriefSourceFragment(), "");
        EXPECT_EQ(info.toPositionString(), "");
        EXPECT_EQ(info.toString(), "(0:0)-(0:0)");
    }
    // Ranges past the stored text (or past the end of a line) quote nothing
    // rather than failing while a diagnostic is being printed.
    EXPECT_EQ(range(s, 9, 0, 9, 2).toSourceFragment(), "");
    EXPECT_EQ(range(s, 9, 0, 12, 2).toSourceFragment(), "");
    EXPECT_EQ(range(s, 9, 0, 9, 2).toBriefSourceFragment(), "");
    EXPECT_EQ(range(s, 1, 7, 1, 9).toBriefSourceFragment(), "");
    EXPECT_EQ(s->getSourceFragment(SourcePosition(9, 0), -1, true), "");
    EXPECT_EQ(s->getLine(9), "");
    // The position text needs only the line number and the mapping, so it is still given for a
    // line that was never stored.
    EXPECT_EQ(range(s, 9, 0, 9, 2).toPositionString(), "(9)");
}

TEST(SourceInfo, EachFormAnswersForItsOwnFields) {
    auto *s = sourcesOf("one\ntwo\n");
    // Restored forms made and dropped among others: the kept ones must
    // survive collections with nothing but the SourceInfo holding them.
    std::vector<SourceInfo> restored;
    // One in a hundred is kept, 20 in total, so the kept ones lie among many that can be
    // reclaimed.
    for (int i = 0; i < 2000; ++i) {
        SourceInfo r(cstring("prog" + std::to_string(i % 7) + ".p4"), i, i + 1, "brief"_cs);
        if (i % 100 == 0) restored.push_back(r);
    }
    gc_mem_inuse();
    // If storage of a kept form had been reclaimed, these short-lived strings could overwrite it
    // and the field checks below would fail.
    for (int i = 0; i < 1000; ++i) (void)new std::string(100, 'x');
    gc_mem_inuse();
    // Each form gives neutral answers for fields it lacks: null sources, empty texts, and -1 for
    // line and column. The kept entry at index 3 was made with i = 300, so its file is prog6.p4
    // because 300 % 7 is 6.
    struct Case {
        const char *what;
        SourceInfo info;
        const InputSources *sources;
        const char *filename;
        int line, column;
        const char *brief;
    } cases[] = {
        {"invalid", SourceInfo(), nullptr, "", -1, -1, ""},
        {"live", range(s, 2, 1, 2, 3), s, "", -1, -1, ""},
        {"restored", SourceInfo("a.p4"_cs, 4, 2, "x = 1;"_cs), nullptr, "a.p4", 4, 2, "x = 1;"},
        {"restored, kept", restored.at(3), nullptr, "prog6.p4", 300, 301, "brief"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.info.getSources(), c.sources) << c.what;
        EXPECT_EQ(c.info.getFilename(), cstring(c.filename)) << c.what;
        EXPECT_EQ(c.info.getLine(), c.line) << c.what;
        EXPECT_EQ(c.info.getColumn(), c.column) << c.what;
        EXPECT_EQ(c.info.getSrcBrief(), cstring(c.brief)) << c.what;
    }
    // Entry k was made with i = k * 100, so a mixed-up or overwritten entry shows as a wrong line.
    for (std::size_t k = 0; k < restored.size(); ++k)
        EXPECT_EQ(restored[k].getLine(), int(k * 100));
    // Every node holds one: the restored form's fields are kept apart.
    EXPECT_LE(sizeof(SourceInfo), 3 * sizeof(void *));
}

TEST(SourceInfo, BriefFragments) {
    auto *s = sourcesOf("first\nab cde fg\nsay \"hi\" now\n\nend\n");
    struct Case {
        SourceInfo info;
        const char *expected;
    };
    // A range within one line gives just its text, and one over several lines gives the rest of
    // the first line and " ...". If the line contains a quote, the text runs to the end of the
    // line, past the end of the range, with quotes escaped: columns 0 to 3 cover only "say". An
    // end beyond the line is cut back to it, and the line feed stays in the result.
    const Case cases[] = {
        {range(s, 2, 3, 2, 6), "cde"},
        {range(s, 2, 3, 4, 0), "cde fg ..."},
        {range(s, 3, 0, 3, 3), "say \\\"hi\\\" now"},
        {range(s, 4, 0, 5, 1), " ..."},
        {range(s, 2, 7, 2, 40), "fg\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.info.toBriefSourceFragment(), c.expected) << c.info;
}

TEST(SourceInfo, BriefFragmentOfTheLineBeingFilledSeesLaterText) {
    // Whether a line holds a quote is remembered only once the line is
    // complete: text appended later to the line being filled still counts.
    auto *s = sourcesOf("one\nab cd");
    SourceInfo first = range(s, 1, 0, 1, 3), last = range(s, 2, 0, 2, 2);
    EXPECT_EQ(first.toBriefSourceFragment(), "one");
    // This query has to precede the append, because it would expose an answer about quotes
    // remembered too early.
    EXPECT_EQ(last.toBriefSourceFragment(), "ab");
    s->appendText(" \"q\"\nnext");
    EXPECT_EQ(last.toBriefSourceFragment(), "ab cd \\\"q\\\"");
    EXPECT_EQ(first.toBriefSourceFragment(), "one");
}

TEST(SourceInfo, MergingAndOrder) {
    InputSources sources;
    sources.appendText(std::string(10, '\n').c_str());
    auto *s = &sources;
    // An invalid operand leaves the other unchanged on either side. Two valid ranges give the
    // smallest one covering both: 5 to 9 and 2 to 6 become 2 to 9.
    EXPECT_EQ((SourceInfo() + range(s, 1, 5, 1, 9)).toString(), "(1:5)-(1:9)");
    EXPECT_EQ((range(s, 1, 5, 1, 9) + SourceInfo()).toString(), "(1:5)-(1:9)");
    EXPECT_EQ((range(s, 1, 5, 1, 9) + range(s, 1, 2, 1, 6)).toString(), "(1:2)-(1:9)");
    SourceInfo merged;
    merged += range(s, 1, 5, 1, 9);
    merged += SourceInfo();
    merged += range(s, 3, 0, 4, 1);
    EXPECT_EQ(merged.toString(), "(1:5)-(4:1)");

    // Order depends on the start alone. Ranges a and b both start at 4:2, so neither is less
    // despite their different ends, and c comes first although it ends last. An invalid range
    // sorts before valid ones but not before itself, as a strict order requires.
    SourceInfo a = range(s, 4, 2, 4, 5), b = range(s, 4, 2, 6, 1), c = range(s, 4, 1, 9, 9);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(c < a);
    EXPECT_TRUE(c < b);
    EXPECT_TRUE(SourceInfo() < c);
    EXPECT_FALSE(c < SourceInfo());
    EXPECT_FALSE(SourceInfo() < SourceInfo());
}

TEST(SourceInfo, MisuseIsACompilerBug) {
    InputSources sources;
    sources.appendText("one\ntwo\n");
    auto *s = &sources;
    struct Case {
        std::function<void()> action;
        const char *message;
    };
    const Case cases[] = {
        {[] { SourcePosition(0, 1); }, "Line numbering should start at one"},
        {[] { SourceInfo(nullptr, SourcePosition(1, 0)); }, "Invalid InputSources in SourceInfo"},
        {[s] { SourceInfo(s, SourcePosition(1, 0), SourcePosition()); },
         "Invalid source position in SourceInfo 1:0-0:0 for one\ntwo\n---------------\n0: (1)\n"},
        {[s] { range(s, 2, 1, 1, 4); }, "SourceInfo position start 2:1 after end 1:4"},
        {[s] { s->appendToLastLine("a\nb"); }, "Text contains newlines"},
        {[s] { s->appendText(nullptr); }, "Null text being appended"},
    };
    for (const auto &c : cases) {
        try {
            c.action();
            // A non-fatal failure is recorded so that the remaining cases still run; FAIL would
            // leave the test here.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const CompilerBug &bug) {
            EXPECT_NE(std::string(bug.what()).find(c.message), std::string::npos) << bug.what();
        }
    }
}

TEST(InputSources, SealingFreezesTextAndMap) {
    InputSources sources;
    sources.appendText("x\n");
    sources.seal();
    struct Case {
        std::function<void()> action;
        const char *message;
    };
    // Sealing is allowed once. Afterwards the text and the mapping refuse changes, while reading
    // goes on working, as the line count below shows.
    const Case cases[] = {
        {[&] { sources.seal(); }, "InputSources already sealed"},
        {[&] { sources.appendText("y"); }, "Appending to sealed InputSources"},
        {[&] { sources.appendNewline("\n"); }, "Appending to sealed InputSources"},
        {[&] { sources.mapLine("f", 3); }, "Changing mapping to sealed InputSources"},
    };
    for (const auto &c : cases) {
        try {
            c.action();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const CompilerBug &bug) {
            EXPECT_NE(std::string(bug.what()).find(c.message), std::string::npos) << bug.what();
        }
    }
    EXPECT_EQ(sources.lineCount(), 1u);
}

TEST(InputSources, CommentsAndDebugPrint) {
    InputSources sources;
    sources.appendText("/*abc*/ // def\n");
    sources.addComment(range(&sources, 1, 0, 1, 7), false, "abc*/"_cs);
    sources.addComment(range(&sources, 1, 8, 1, 14), true, " def"_cs);
    const auto &comments = sources.getAllComments();
    // A fatal check, because the lines below index both entries.
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0]->getBody(), "abc");
    EXPECT_EQ(comments[0]->toString(), "/*abc*/");
    EXPECT_EQ(comments[1]->toString(), "// def");
    EXPECT_EQ(comments[1]->getSourceInfo().toString(), "(1:8)-(1:14)");
    // A null body prints as a placeholder instead of being dereferenced.
    Comment nullBody(SourceInfo(), true, cstring());
    EXPECT_EQ(nullBody.toString(), "//<null>");

    std::ostringstream out;
    const IHasDbPrint *none = nullptr;
    out << static_cast<const IHasDbPrint *>(comments[0]) << "|" << none;
    EXPECT_EQ(out.str(), "/*abc*/|<null>");
}

}  // namespace
}  // namespace P4::Util
