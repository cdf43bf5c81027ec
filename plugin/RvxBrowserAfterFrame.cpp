// The player's work after each frame.
#include "plugin/RvxBrowser.h"

// The cursor choice and the requests that actions leave in the world come with the pointer input.
void CRvxBrowser::PostRenderWorld() {}
