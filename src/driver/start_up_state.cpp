#include "driver/start_up_state.h"

#include <cstring>

#include "dpmi/dpmi.h"
#include "dpmi/transfer_buffer.h"
#include "scenes/flow.h"
#include "scenes/fountain.h"
#include "scenes/particles.h"
#include "scenes/random.h"
#include "scenes/tables.h"
#include "vbe/vbe.h"
#include "video/frame_buffer.h"
#include "video/presentation.h"

namespace {
// Static storage holds zero bytes when the program is loaded, unless its definition says
// otherwise.
template <typename T> void zero(T& object) {
    std::memset(&object, 0, sizeof object);
}
} // namespace

// The scratch records that each call fills before it reads them (the real-mode call structure,
// the free-memory block, the flow scene's list of moved records) carry nothing from one call to
// the next and are left alone.
void restore_start_up_state() {
    // The show's own state.
    random_state = RANDOM_SEED;
    zero(PlasmaField);
    zero(ColourTable);
    zero(FieldSlopes);
    field_slopes_fit = 0;
    zero(FrameBuffer);
    zero(ParticlePool);
    particle_limit = PARTICLE_POOL_SIZE;
    flow_angle = 0.0f;
    flow_emit_index = 0;
    angle_scale = FLOW_ANGLE_SCALE;
    zero(SpinTable);
    zero(RadialPushTable);
    zero(LiftTable);
    zero(FountainSineTable);
    zero(FountainCosineTable);
    zero(FountainParticle);

    // The display layer.
    granularity_shift = 0;
    linear_presentation = 0;
    zero(vbe_info);
    zero(mode_info);
    vbe_status = 0;
    linear_buffer_mapped = 0;
    linear_buffer_base = 0;
    linear_buffer_selector = 0;
    linear_buffer_record = LinearBufferRecord{0, 0};

    // The DPMI layer.
    DosTransferBuffer = TransferBuffer{TRANSFER_BUFFER_BYTES, 0, 0, 0, 0};
    last_dos_segment = 0;
}
