// PENDING (engine-seams): placeholder definition of ClearMask, only so that the tools panel
// links. Delete when the real definition arrives.

#include "shell/gui/pending_engine_decls.h"

namespace rr {

void ClearMask(Engine& e) { AssemblePanorama(e); }

}  // namespace rr
