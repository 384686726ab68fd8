#pragma once

// What present_frame(FRAME_BYTES) and then blur_frame() do, to display memory and to FrameBuffer
// alike, in one pass over the frame. Built where the blur has a handing-out form
// (TRAILS_BLUR_HANDING_OUT in video/blur_forms.h).
void present_and_blur_frame();
