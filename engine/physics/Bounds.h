#pragma once
// Kept for code written before the box moved to the core.
#include "engine/core/Bounds.h"
