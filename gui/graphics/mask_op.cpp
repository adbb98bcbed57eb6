#include "gui/graphics/mask_op.h"

namespace gui {

MaskOp::MaskOp(const Picture& mask)
    : m_mask(mask)
    , m_surface(mask.rep().surface())
{
}

} // namespace gui
