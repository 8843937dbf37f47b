// Where the reader's guide opens for a help request. The guide is a page-file book: the section
// of help context N is the first contents entry whose page is named with the anchor "helpN"
// ("reading.htm#help70"), so a guide written later keeps the sections by keeping the anchors.
#pragma once

#include "reading/contents.h"

#include <string>

// The entry for a request ("contents", "search" or a context number); entry 0 for the contents,
// for the search and for a context the guide has no section for.
int guideEntry(const BookContents& contents, const std::string& request);
