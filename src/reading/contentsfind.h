// The contents search: the next contents entry whose caption holds a text. Windows-1251 bytes.
#pragma once

#include "reading/contents.h"

#include <string_view>

// Looks for text in the captions, case-insensitively, from the entry after selected (downward) or
// before it (upward); selected is -1 when no entry is selected. With wholeWord an occurrence
// counts only between non-word bytes (codes below 'A'; the caption's ends count as such).
// Captions and the text are cut to 255 bytes. Returns the matching entry's index or -1.
int findContentsEntry(const BookContents& contents, int selected, std::string_view text,
                      bool wholeWord, bool upward);

// Whether upperCaption holds upperText under the rule above (both already upper-cased and cut).
bool captionHolds(std::string_view upperCaption, std::string_view upperText, bool wholeWord);
