// Startup.cpp - the program's start: splash, the windows in their order, the message loop.
#include "Startup.h"

#include "TocaSom.h"
#include "Unit1.h"
#include "UnSobre.h"
#include "UniSplash.h"
#include "UnitFunc.h"
#include "UnitNovo.h"
#include "UnitOPC.h"

#ifdef VELMORA_HAVE_SAVEDGAMES
#include "SavedGamesHost.h"
#include "Unit2.h"
#include "Unit3.h"
#endif

#include <QApplication>

namespace velmora {

std::unique_ptr<TForm1> CreateProgramWindows() {
    auto form = std::make_unique<TForm1>();
    TForm1* main = form.get();
    main->FrmSobre = new TFrmSobre(main);
#ifdef VELMORA_HAVE_SAVEDGAMES
    SavedGamesHost host;
    host.mainWindow = main;
    host.board = main->ChessBrd1;
    host.LbNome_UP = main->LbNome_UP;
    host.LbNome_Down = main->LbNome_Down;
    host.LBST_UP = main->LBST_UP;
    host.LBST_Down = main->LBST_Down;
    host.Img_UP = main->Img_UP;
    host.Img_Down = main->Img_Down;
    host.ImgBranca = main->ImgBranca;
    host.ImgPreta = main->ImgPreta;
    host.ListBox1 = main->ListBox1;
    host.Level = &main->State().Level;
    main->FrmSalvar = new TFrmSalvar(host, main);
    main->FrmAbrir = new TFrmAbrir(host, main);
#endif
    // The play-by-IP and matchmaking windows plug in here through the main window's hooks.
    main->FrmNovoJogo = new TFrmNovoJogo(main);
    main->FrmOpc = new TFrmOpc(main);
    return form;
}

int RunProgram(int splashMs) {
    auto* splash = new TFrmSplash();
    splash->show();
    CurrentSoundPlayer();  // the sounds load while the splash is shown
    WaitMs(splashMs);
    QApplication::setApplicationName("Velmora");

    std::unique_ptr<TForm1> form = CreateProgramWindows();
    form->FrmSplash = splash;
    form->show();
    const int code = QApplication::exec();
    delete form->FrmSplash;
    return code;
}

}  // namespace velmora
