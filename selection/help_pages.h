// The four help pages of F1.
#pragma once

// Shows the pages one after another in text mode, until ESC or the last.
void showHelpPages();
