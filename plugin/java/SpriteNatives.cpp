// The natives of com/tarvex/world/SpriteUtil: the world's sprite banks and the sprite cursor.
#include "plugin/player/HostWorld.h"
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"
#include "scene/sprites/SpriteBank.h"

namespace tvx::plugin::natives {

jint Java_com_tarvex_world_SpriteUtil_getSpriteReference(JRIEnv* env, jref, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    if (!text) return 0;
    // The bank list changes as sub-worlds merge: looked up under the bracket.
    NativeFrame frame(tarv);
    if (!frame) return 0;
    const CTvx_Sprites* sprites = frame.world()->getsprites();
    return sprites ? frame.handle(sprites->Get(text.get())) : 0;
}

void Java_com_tarvex_world_SpriteUtil_setCursor(JRIEnv*, jref, jint tarv, jint bank) {
    NativeFrame frame(tarv);
    if (!frame) return;
    // 0 selects no sprite cursor; any other handle must be a live bank of this world.
    CTvx_SpriteBank* sprite = nullptr;
    if (bank != 0 && !(sprite = frame.spritebank(bank))) return;
    frame.world()->SetSpriteCursor(sprite);
}

}  // namespace tvx::plugin::natives
