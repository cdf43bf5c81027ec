// A weak reference to a texture of the world's tree: the texture clears it when it is deleted.
#pragma once

class CTvx_Texture;

namespace tvx::scene {

// Materials, backgrounds and overlay items find their textures by name and never own them, while
// the texture's group, background or parent may delete them at any time and deleted textures send
// no message. Each such reference is a TextureLink: binding it threads the link into the texture's
// own list (no allocation, the links are the list nodes), and the texture's destructor sets every
// link still bound to null, so the holder sees no texture, as before the texture arrived.
class TextureLink {
public:
    // Told after a deleted texture has cleared the link, so that the holder can drop what it
    // derived from it. It must not bind any link to the texture being deleted.
    using ClearedFn = void (*)(void* owner);

    TextureLink() = default;
    TextureLink(ClearedFn on_cleared, void* owner) : on_cleared_(on_cleared), owner_(owner) {}
    ~TextureLink() { reset(); }
    TextureLink(const TextureLink&) = delete;
    TextureLink& operator=(const TextureLink&) = delete;

    // Binds to t (null unbinds); binding the bound texture again changes nothing.
    void set(CTvx_Texture* t);
    void reset() { set(nullptr); }
    TextureLink& operator=(CTvx_Texture* t) {
        set(t);
        return *this;
    }

    CTvx_Texture* get() const { return texture_; }
    CTvx_Texture* operator->() const { return texture_; }
    explicit operator bool() const { return texture_ != nullptr; }

private:
    friend class ::CTvx_Texture;

    CTvx_Texture* texture_ = nullptr;
    TextureLink* prev_ = nullptr;
    TextureLink* next_ = nullptr;
    ClearedFn on_cleared_ = nullptr;
    void* owner_ = nullptr;
};

}  // namespace tvx::scene
