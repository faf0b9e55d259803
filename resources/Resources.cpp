// Registers the compiled-in pictures (also kept alive by the linker option of velmora_resources)
// and, on request, their high-density twins from the program's data folder.
#include "Resources.h"

#include "ProgramFiles.h"

#include <QtCore/qglobal.h>
#include <QResource>

static void InitVelmoraResources() { Q_INIT_RESOURCE(velmora); }

namespace velmora {

// Makes sure the ":/..." pictures are registered (they already are, before main() runs).
void EnsureResources() { InitVelmoraResources(); }

bool RegisterDensePictures() {
    static const bool registered =
        QResource::registerResource(ProgramDataFolder() + QStringLiteral("/velmora-dense.rcc"));
    return registered;
}

}  // namespace velmora
