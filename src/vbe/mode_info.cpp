/*
 * Holds the mode block that discovery fills and drawing code reads.
 */
#include "vbe/mode_info.h"

#include "platform/program_storage.h"

ModeInfoBlock mode_info;
PROGRAM_STORAGE(mode_info);
