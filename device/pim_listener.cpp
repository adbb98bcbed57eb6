/*
 * Gives progress reports an empty default, so listeners override it only when needed.
 */
#include "device/pim_listener.h"

namespace device {

void PimListener::on_progress(const PimStoreBase&, int, int)
{
}

} // namespace device
