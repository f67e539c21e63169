// Progress of a long conversion on standard error, shown only when that is
// a terminal: one line naming the step and its share done, rewritten in
// place and cleared at the end. Standard output and the log never see it.
#pragma once

// Starts showing progress when standard error is a terminal.
void mqoprogressbegin();

// Clears the progress line (if one was shown) and stops showing progress.
void mqoprogressend();
