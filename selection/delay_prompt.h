// The F2 prompt for the delay between pictures.
#pragma once

// Asks on row 23 and sets delaySeconds from the answer.
void promptDelay();
