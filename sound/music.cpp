// Music, while no title plays any: there is nothing to stop and no notification to answer.
#include "sound/music.h"

void stopMusic() {}
void onMusicNotify(platform::WParam, platform::LParam) {}
