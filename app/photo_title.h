// A title made on the fly for a picture file, in the user's cache folder, so that any photo can
// be played without writing a settings file.
#pragma once

#include <string>

struct PhotoGrid {
    int columns;
    int rows;
};

// The grid for a picture of width x height: tiles near square, four on the long side, never
// fewer than two on the short side (a single row or column cannot be scrambled) and never more
// than eight on the long side (a panorama's tiles would shrink to slivers).
PhotoGrid photoGrid(int width, int height);

// Where made-up titles live: $XDG_CACHE_HOME/picture-puzzle, or ~/.cache/picture-puzzle.
std::string photoTitlesRoot();

// Makes (or brings up to date) the title for the picture and returns its folder, one per
// picture. The codec library must be bound. Empty, with the reason in error, when the codec
// cannot load the picture or the folder cannot be written. Music, click and icon come from
// sampleFolder when it is not empty.
std::string makePhotoTitle(const std::string& picture, const std::string& sampleFolder,
                           std::string& error);
