// The sample export: the enabling of File, Save and the file's format, one
// line per sample of "ms since first sample TAB delta TAB total CR LF".
#pragma once

#include <cstdio>

// File, Save is available while the record holds a sample; the count is
// the flag.
unsigned long FlickSaveEnableFlag();

// Writes the current record to an open binary stream, the same bytes on
// every platform. Returns 0, or the errno of the first failed write.
int FlickWriteSamples(std::FILE* stream);
