// The DOS console on the text screen: standard output written at the cursor
// as the BIOS teletype does it, and line input echoed at the cursor.
#pragma once

// fn 40h on handle 1: written at once, at the cursor as the console does it.
void writeText(const char* text);
// The standard output stream: text and a line end.
void writeLine(const char* text);
// One line from standard input, echoed at the cursor; BACKSPACE edits, ENTER ends.
// At most capacity - 1 characters are taken (further keys are refused); the
// buffer is NUL-ended and holds no line end.
void readLine(char* buffer, int capacity);
