/* Resource and command ids of the program. */
#pragma once

#include "platform/frameworkids.h"

#define IDR_MAINFRAME 128
#define ID_FILE_SAVE_DATA 32772
