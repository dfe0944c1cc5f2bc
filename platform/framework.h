// Every header of the framework at once, for files that use much of it.
#pragma once

#include "platform/cmdtarget.h"
#include "platform/dc.h"
#include "platform/filedialog.h"
#include "platform/framewnd.h"
#include "platform/frameworkids.h"
#include "platform/object.h"
#include "platform/types.h"
#include "platform/winapp.h"
#include "platform/wnd.h"
