#pragma once

// Puts every global of the display and DPMI layers back as it is at program start, so that a
// run of show code on a fresh PC does not inherit selectors or modes from an earlier one.
void reset_display_layer_state();
