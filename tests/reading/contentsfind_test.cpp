// The contents search over captions: order, start next to the selection, case, whole word.
#include "platform/text.h"
#include "reading/contentsfind.h"

#include <gtest/gtest.h>

namespace {

// Builds flat entries straight from captions, with no tree parsing, so the search sees the bytes
// exactly as given.
BookContents captions(std::initializer_list<std::string> list) {
    BookContents c;
    for (const std::string& caption : list)
        c.entries.push_back(TreeEntry{caption, 0, -1, 0});
    return c;
}

} // namespace

TEST(ContentsFind, WalksTheCaptions) {
    const BookContents c = captions({
        w1251("Введение"),         // 0
        w1251("ПОДГЛАВА 2"),       // 1
        w1251("Глава 1. Начало"),  // 2
        w1251("1. ГЛАВА"),         // 3
        w1251("Главное"),          // 4
        w1251("Глава,итог"),       // 5
        w1251("глава"),            // 6
        w1251("Подглава и глава"), // 7
        w1251("Глава2"),           // 8
        w1251("ЁЛКИ и Главы"),     // 9
    });
    struct Case {
        const char* what;
        int selected;
        const char* text;
        bool wholeWord, upward;
        int found;
    };
    // The search starts next to the selection, never returns the selected entry and does not wrap
    // past either end; upward with nothing selected finds nothing. Letters match regardless of
    // case, Ё included. For a whole word the bytes beside the match must not be letters: a space,
    // comma, digit or caption edge will do, so Глава2 counts while Главное and ПОДГЛАВА do not.
    const Case cases[] = {
        {"down with nothing selected starts at the first entry", -1, "введение", false, false, 0},
        {"up with nothing selected finds nothing", -1, "введение", false, true, -1},
        {"a part of a word without whole word", -1, "глава", false, false, 1},
        {"ГЛАВА is not a whole word inside ПОДГЛАВА", -1, "ГЛАВА", true, false, 2},
        {"the selected entry is not found again", 2, "Глава 1", false, false, -1},
        {"upward past the selected entry", 2, "Глава 1", false, true, -1},
        {"after a number and a space", 2, "глава", true, false, 3},
        {"a letter after the start of a caption", 3, "ГЛАВА", true, false, 5},
        {"the end of the caption", 5, "ГЛАВА", true, false, 6},
        {"a later occurrence in the same caption", 6, "ГЛАВА", true, false, 7},
        {"a digit after the start of a caption", 7, "ГЛАВА", true, false, 8},
        {"nothing after the last match", 8, "ГЛАВА", true, false, -1},
        {"upward whole word", 6, "ГЛАВА", true, true, 5},
        {"upward skips ПОДГЛАВА", 2, "ГЛАВА", true, true, -1},
        {"upward part of a word", 2, "ГЛАВА", false, true, 1},
        {"Ё folds like every letter", -1, "ёлки", true, false, 9},
        {"a letter before the occurrence", 8, "лавы", false, false, 9},
        {"a letter before is no whole word", 8, "лавы", true, false, -1},
    };
    for (const Case& t : cases)
        EXPECT_EQ(findContentsEntry(c, t.selected, w1251(t.text), t.wholeWord, t.upward), t.found)
            << t.what;
}

// Captions are searched as copies of at most 255 bytes: 251 dots plus the five-byte word run to
// byte 256, so entry 0 loses the word's last letter and only entry 1, ending at byte 255, matches.
TEST(ContentsFind, CopiesOf255Bytes) {
    const std::string word = w1251("ГЛАВА");
    const BookContents c = captions({
        std::string(251, '.') + word, // the word reaches past byte 255
        std::string(250, '.') + word, // the word ends at byte 255
    });
    EXPECT_EQ(findContentsEntry(c, -1, word, true, false), 1);
    // A longer text is cut as well: its first 255 bytes are what is looked for.
    EXPECT_EQ(findContentsEntry(c, -1, std::string(250, '.') + word + "ZZZ", false, false), 1);
    // A selection past the last entry finds nothing instead of starting over.
    EXPECT_EQ(findContentsEntry(c, 5, word, false, false), -1); // a selection past the end
}
