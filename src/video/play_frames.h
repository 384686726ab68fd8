#pragma once

// Paces a scene to the vertical retrace: wait, check the key, step, present, blur.
void play_frames(void (*step)(), int frame_limit);
