#pragma once
// The page templates of the practice modules now live in app/ui/practice_module; this header
// stays for the files that still include it. Include the one a file uses in new code.

#include "app/ui/practice_module/zr_module_config_page.h"
#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "app/ui/widgets/zr_module_parts.h"
