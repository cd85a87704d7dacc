// The epilogue written to the text screen after the game, and its verdicts.
#pragma once

// Lines 1 to 13, then the loss verdict when misses is above 3, then the win
// verdict when the score is above 999; each line with its I/O check.
void WriteEpilogue();
