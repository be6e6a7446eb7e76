/*
 * Passes console output and program exit on to the linked backend, and gives backends the shared
 * UTF-8 conversion and flushed exit.
 */
#include "platform/console.h"

#include "platform/backend.h"
#include "platform/kamenicky.h"

#include <cstdio>
#include <cstdlib>

void WriteConsoleLine(std::string_view line) {
    BackendConsoleLine(line);
}

void Halt(int code) {
    BackendHalt(code);
}

std::string ConsoleLineUtf8(std::string_view line, std::string_view lineEnd) {
    std::string text = kam::ToUtf8(line);
    text.append(lineEnd);
    return text;
}

void ExitFlushed(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
