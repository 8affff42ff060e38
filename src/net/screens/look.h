#pragma once

// The shared look moved to the UI kit; screens written against the old place keep compiling.
#include "ui/look.h"

namespace tolvane::net {
namespace look = ::tolvane::ui::look;
}
