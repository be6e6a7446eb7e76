/*
 * Passes console lines and the program's exit on to the linked backend.
 */
#include "platform/console.h"

#include "platform/backend.h"

void WriteConsoleLine(std::string_view line) {
    BackendConsoleLine(line);
}

void Halt(int code) {
    BackendHalt(code);
}
