// The banner the converter shows at every start, below the blank line that
// opens the log.
#pragma once

// Logs the 18 banner lines, one message per line.
void mqologbanner();
