// Archives for tests: made by the command-line archiver (jlha-utils) at test time, and hostile
// variants of them made by rewriting their level-0 headers (the archiver refuses to write such
// names itself).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Archives the files (relative to folder) into archive; options are the archiver's ("z0": stored,
// level-0 headers, which the rewriting helpers below need). False when the archiver failed.
bool makeLha(const std::string& folder, const std::vector<std::string>& files,
             const std::string& archive, const std::string& options = "");

// Level-0 archive bytes with entry names replaced (old name -> new name). With symlink the new
// entries are marked as Unix symbolic links ("name|target").
std::string renameEntries(const std::string& archive,
                          const std::vector<std::pair<std::string, std::string>>& names,
                          bool symlink = false);
// Every entry claims this expanded size.
std::string claimSizes(const std::string& archive, uint32_t size);
// The offset just past entry n (0-based) of a level-0 archive.
size_t entryEnd(const std::string& archive, int n);
// One byte of entry n's stored data changed.
std::string flipDataByte(const std::string& archive, int n);
// Level-0 archive bytes with entry n's method replaced (five characters), its checksum made good.
std::string setMethod(const std::string& archive, int n, const std::string& method);

// Where each header of an archive of level 0, 1 or 2 lies (start and length, the extended
// headers included), walked by the sizes the headers give; the end marker's offset last, with
// length 1.
std::vector<std::pair<size_t, size_t>> headerSpans(const std::string& archive);
