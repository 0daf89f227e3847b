// A title made on the fly for a picture file, in the user's cache folder, so that any photo can
// be played without writing a settings file.
#pragma once

#include <string>

struct PhotoGrid {
    int columns;
    int rows;
};

// The grid for a picture of width x height, with tiles near square: four tiles on the long side
// and as many on the short side as keep them square, but never fewer than two (a single row or
// column cannot be scrambled). A picture longer than 2:1 gets more than four on the long side to
// keep the tiles square beside its two rows, up to eight (a panorama's tiles would otherwise
// shrink to slivers, and 10:1 gives 8 x 2).
PhotoGrid photoGrid(int width, int height);

// Where made-up titles live: $XDG_CACHE_HOME/picture-puzzle, or ~/.cache/picture-puzzle.
std::string photoTitlesRoot();

// Makes (or brings up to date) the title for the picture and returns its folder, one per
// picture. The codec library must be bound. Empty, with the reason in error, when the codec
// cannot load the picture or the folder cannot be written. Music, click and icon come from
// sampleFolder when it is not empty.
std::string makePhotoTitle(const std::string& picture, const std::string& sampleFolder,
                           std::string& error);
