// One Java class a world holds in memory: its name, the file name it is served under, and its
// class file image.
#pragma once

#include "fileformat/List.h"

#include <cstdint>
#include <memory>
#include <string>

class SWjavaclassnode : public SWlistnode {
public:
    SWjavaclassnode() = default;

    const char* getname() const { return name_.empty() ? nullptr : name_.c_str(); }
    void setname(std::string name) { name_ = std::move(name); }
    const char* getpath() const { return path_.empty() ? nullptr : path_.c_str(); }
    void setpath(std::string path) { path_ = std::move(path); }
    uint32_t getsize() const { return size_; }
    const uint8_t* getimage() const { return image_.get(); }
    // Takes an image of `size` bytes.
    void setimage(std::unique_ptr<uint8_t[]> image, uint32_t size) {
        image_ = std::move(image);
        size_ = size;
    }
    // True for the classes the viewer registers itself rather than a world brings.
    bool issystem() const { return system_; }
    void setsystem(bool system) { system_ = system; }
    SWjavaclassnode* getnext() const { return static_cast<SWjavaclassnode*>(next); }

private:
    std::string name_;
    std::string path_;
    uint32_t size_ = 0;
    std::unique_ptr<uint8_t[]> image_;
    bool system_ = false;
};
