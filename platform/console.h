// Text console and process exit.
#pragma once

#include <string_view>

// One line on the text console (standard error), end of line appended.
void WriteConsoleLine(std::string_view line);

// Ends the program with the given exit code.
[[noreturn]] void Halt(int code);
