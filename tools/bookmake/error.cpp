/*
 * Prints build warnings to standard error below the progress line, converting any text that is not
 * valid UTF-8 from CP1251.
 */
#include "error.h"

#include "platform/text.h"
#include "progress.h"

#include <iostream>

std::string forTerminal(const std::string& text) {
    return isValidUtf8(text) ? text : cp1251ToUtf8(text);
}

void warn(const std::string& file, int line, const std::string& message) {
    clearProgressLine();
    std::cerr << "warning: " << forTerminal(BuildError::format(file, line, message)) << "\n";
}
