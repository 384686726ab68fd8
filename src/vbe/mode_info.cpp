#include "vbe/mode_info.h"

ModeInfoBlock mode_info;
