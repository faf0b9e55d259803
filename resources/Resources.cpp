// Registers the compiled-in pictures (also kept alive by the linker option of velmora_resources)
// and, on request, their high-density twins from the file beside the program.
#include "Resources.h"

#include <QtCore/qglobal.h>
#include <QCoreApplication>
#include <QResource>

static void InitVelmoraResources() { Q_INIT_RESOURCE(velmora); }

namespace velmora {

// Makes sure the ":/..." pictures are registered (they already are, before main() runs).
void EnsureResources() { InitVelmoraResources(); }

bool RegisterDensePictures() {
    static const bool registered =
        QResource::registerResource(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-dense.rcc"));
    return registered;
}

}  // namespace velmora
