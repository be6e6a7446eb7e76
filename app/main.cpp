/*
 * Runs the whole program and returns its exit code.
 */
#include "app/program_main.h"

int main() {
    return ProgramMain();
}
