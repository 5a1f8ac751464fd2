#pragma once

// The program's worker pools moved to core/background.h; this name stays for the files that
// have not changed their include yet.
#include "core/background.h"
