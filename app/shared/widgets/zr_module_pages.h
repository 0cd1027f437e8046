#pragma once
// The page templates of the practice modules, for code that uses both; include the one a
// file uses (zr_module_config_page.h, zr_module_exercise_type_page.h) in new code.

#include "app/shared/widgets/zr_module_config_page.h"
#include "app/shared/widgets/zr_module_exercise_type_page.h"
#include "app/shared/widgets/zr_module_parts.h"
