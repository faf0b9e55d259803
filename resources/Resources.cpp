// Registers the compiled-in pictures; also kept alive by the linker option of velmora_resources.
#include "Resources.h"

#include <QtCore/qglobal.h>

static void InitVelmoraResources() { Q_INIT_RESOURCE(velmora); }

namespace velmora {

// Makes sure the ":/..." pictures are registered (they already are, before main() runs).
void EnsureResources() { InitVelmoraResources(); }

}  // namespace velmora
