// Text console and process exit: the program's side, and the part of them that every backend
// with a screen shares (each keeps how it closes its screen and where the line goes).
#pragma once

#include <string>
#include <string_view>

// One line on the text console (standard error), end of line appended.
void WriteConsoleLine(std::string_view line);

// Ends the program with the given exit code.
[[noreturn]] void Halt(int code);

// --- For the backends -----------------------------------------------------------------------

// The program's console line as every surrounding gets it: in UTF-8, then lineEnd ("" where each
// line is a message of its own).
std::string ConsoleLineUtf8(std::string_view line, std::string_view lineEnd);

// The end of the process once the backend's screen is closed: what the C library still holds for
// standard output and error is written before the exit.
[[noreturn]] void ExitFlushed(int code);
