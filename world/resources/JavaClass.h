// One Java class image a world knows: the classes the viewer carries and those a world file brings.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"
#include "scene/WorldBudget.h"

#include <cstdint>
#include <memory>
#include <vector>

class SWjavaclassnode : public SWlistnode {
public:
    // A world's own class: the node owns the image.
    SWjavaclassnode(const char* name, const char* path, std::unique_ptr<uint8_t[]> image, uint32_t size);
    // A class read from a world file: the node owns the image and the share of the world's budget
    // it was charged to, given back when the node goes.
    SWjavaclassnode(const char* name, const char* path, std::vector<uint8_t> image, tvx::scene::BudgetShare share);
    // A class the viewer carries: the image is borrowed and never freed.
    SWjavaclassnode(const char* name, const char* path, const uint8_t* image, uint32_t size);

    // The class name with '/' separators, as lookups name it.
    const char* getname() const { return name_.get(); }
    // The name for a rewrite in place (the player turns '\\' into '/' before a start).
    char* getmutablename() { return name_.get(); }
    // The file name the browser's class loader asks for.
    const char* getpath() const { return path_.get(); }
    uint32_t getsize() const { return size_; }
    const uint8_t* getimage() const { return image_; }
    // True for the classes the viewer itself registers.
    bool issystem() const { return system_; }
    SWjavaclassnode* getnext() const { return static_cast<SWjavaclassnode*>(next); }

private:
    tvx::Text name_;
    tvx::Text path_;
    uint32_t size_;
    std::unique_ptr<uint8_t[]> owned_;
    std::vector<uint8_t> read_;
    const uint8_t* image_;
    bool system_;
    tvx::scene::BudgetShare share_{tvx::scene::WorldBudget::Pool::kMemory};
};
