#pragma once

// The dialog host moved to the UI kit; screens written against the old place keep compiling.
#include "ui/dialoghost.h"

namespace tolvane::net {
using ui::navigatorFor;
using ui::showCentredDialog;
}
