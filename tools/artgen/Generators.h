// The picture groups the generator can write.
#pragma once

namespace velmora::art {

void MakePieceSets();     // pieces/SETTORVEL40.bmp, pieces/main.bmp
void MakeSkin();          // images/skin.png, turn frames, emblems, track, menus, textures
void MakeDialogs();       // new-game dialog, splash, about, icons, OK glyph, dialog strip
void MakeHelpPictures();  // logo and window picture of the help pages
void MakeThemeIcons();    // hicolor/NxN/apps/velmora.png: the icon in the desktop's theme, 16 to 512
void MakePreviews();      // mock-ups of the windows in the temporary folder (not shipped)

}  // namespace velmora::art
