// The shell's "open" action and starting programs. Texts are Windows-1251 paths or URLs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ShellCall {
    enum Kind { Open, Start } kind;
    std::string target;            // document, URL or program
    std::vector<std::string> args; // Start only
    std::string workDir;
    std::vector<std::string> env; // Start only: "NAME=value" added to the program's environment
};

using ShellHook = std::function<bool(const ShellCall&)>;

// Opens a document or URL with the desktop's handler; false when nothing could open it.
bool shellOpen(std::string_view target1251, std::string_view workDir1251);
// Opens a web address in the desktop's browser. When nothing can open it, now or when the
// desktop's opener gives up a moment later, failed is called (on the GUI thread).
void browseUrl(std::string_view url1251, std::function<void()> failed);
// Starts a program (detached) with arguments and a working folder, and with env ("NAME=value")
// added to the environment it inherits; false when it did not start.
bool startProgram(std::string_view program1251, const std::vector<std::string>& args1251,
                  std::string_view workDir1251, const std::vector<std::string>& env1251 = {});

// Replaces the real calls (tests); an empty hook restores them. Returns the previous hook.
ShellHook setShellHook(ShellHook hook);
