// The text description of a scheme file: one "key = value" line per field, in the file's order,
// pictures named by BMP files beside it. See docs/formats/scheme.md.
#pragma once

#include "appearance/scheme.h"

#include <functional>
#include <string>

// Reads a description (UTF-8). readPicture gives the bytes of a picture file it names (false when
// it cannot be read). On failure returns false with a message naming the line.
bool parseDescription(
    const std::string& text,
    const std::function<bool(const std::string& name, std::string& bytes)>& readPicture,
    Scheme& scheme, std::string& error);

// Writes the description of a scheme (UTF-8); savePicture is given each picture with the file
// name the description uses for it.
std::string printDescription(
    const Scheme& scheme,
    const std::function<void(const std::string& name, const std::string& bytes)>& savePicture);
