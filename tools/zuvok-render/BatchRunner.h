#pragma once

#include "Options.h"

// Renders the inputs the options name: one INPUT to OUTPUT, or each INPUT into --out-dir as
// NAME.wav, up to --jobs files at once, each through its own plug-in instance. A file that fails
// is reported and the others carry on. Returns the exit status: 0 when every file was written,
// 1 when any failed. Call on the message thread; it dispatches messages while the files render.
int renderAll (const Options& options);
