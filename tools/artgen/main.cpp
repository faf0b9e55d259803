// Picture generator: draws the program's pictures and piece sets into resources/.
// Usage: velmora_artgen <resources folder> <tools/artgen folder> [pieces|skin|dialogs|help|preview ...]
//        velmora_artgen <packaging/icons folder> <tools/artgen folder> icons
#include "Art.h"
#include "Generators.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RESOURCES_DIR ARTGEN_DIR [pieces|skin|dialogs|help|preview ...]\n"
                             "       %s ICONS_DIR ARTGEN_DIR icons\n", argv[0], argv[0]);
        return 2;
    }
    velmora::art::SetOutDir(QString::fromLocal8Bit(argv[1]));
    velmora::art::SetSourceDir(QString::fromLocal8Bit(argv[2]));
    auto wanted = [&](const char* group) {
        if (argc == 3) return true;
        for (int i = 3; i < argc; ++i)
            if (std::strcmp(argv[i], group) == 0) return true;
        return false;
    };
    // Every picture of the program comes twice: ordinary, and at twice the density for
    // high-density screens ("name@2x.png").
    for (int scale : {1, 2}) {
        velmora::art::SetScale(scale);
        if (wanted("pieces")) velmora::art::MakePieceSets();
        if (wanted("skin")) velmora::art::MakeSkin();
        if (wanted("dialogs")) velmora::art::MakeDialogs();
    }
    velmora::art::SetScale(1);
    if (wanted("help")) velmora::art::MakeHelpPictures();
    if (argc > 3 && wanted("preview")) velmora::art::MakePreviews();
    // The theme icons go to a folder of their own (packaging/icons), so only when asked.
    if (argc > 3 && wanted("icons")) velmora::art::MakeThemeIcons();
    return 0;
}
