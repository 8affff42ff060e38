#pragma once

// The error notice dialog moved to the UI kit; screens written against the old place keep compiling.
#include "ui/errornoticedialog.h"

namespace tolvane::net {
using ErrorNoticeDialog = ui::ErrorNoticeDialog;
}
