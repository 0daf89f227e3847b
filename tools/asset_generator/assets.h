// The generated assets, one function per picture or sound, each returning the bytes to store.
#pragma once

#include "tools/asset_generator/file_formats.h"

#include <string>

namespace art {

// The corner radius of the window shape, shared by the skin's corner pieces and the game
// screen's corner arcs so that the arcs lie exactly on the shaped edge.
inline constexpr double kWindowCornerRadius = 9;

Bytes frameSkinBmp();                 // BITMAP 101
Bytes cornerArcImg(bool bottomRight); // 110 (bottom-right) and 111 (bottom-left)
Bytes appIcon();                      // app.ico
Bytes appIconPng(int size);           // the desktop's icon, size x size
Bytes panelSpriteSheetImg();          // 106
Bytes buttonPlateImg();               // 108
Bytes captionAtlasImg(const std::string& boldFont, const std::string& regularFont); // 107
Bytes backgroundTextureJpeg();                                                      // 109
Bytes clickWav();                                                                   // BLEEP3.wav
Bytes backgroundMusicMidi();                                                        // music.mid
Bytes closingMusicMidi();                                                           // final.mid

} // namespace art
