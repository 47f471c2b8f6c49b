// Slide files: scripted repeating shows.
#pragma once

[[noreturn]] void runSlideFile(const char* argument);
void slideStep(const char* path);
