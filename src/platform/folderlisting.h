// Finding a folder entry by name ignoring letter case, from a listing of the folder kept between
// calls: a page-file book resolves many names in folders of thousands of files. A listing is
// read again as soon as the folder changes (its time stamps or identity differ).
#pragma once

#include <string>
#include <string_view>

// The entry of folder dir (native, UTF-8; empty = the current folder) whose name equals
// component1251 ignoring letter case (Latin and Cyrillic); empty when there is none. When
// several match (a folder holding both "A" and "a"), the smallest name wins, so the answer does
// not depend on the order of the listing.
std::string findIgnoringCase(const std::string& dir, std::string_view component1251);
