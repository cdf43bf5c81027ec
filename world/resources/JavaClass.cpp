// Java class images of a world.
#include "world/resources/JavaClass.h"

#include <utility>

// Members initialize in declaration order, so owned_ must stay declared before image_, which takes
// its pointer from it.
SWjavaclassnode::SWjavaclassnode(const char* name, const char* path, std::unique_ptr<uint8_t[]> image,
                                 uint32_t size)
    : name_(tvx::copy_text(name)),
      path_(tvx::copy_text(path)),
      size_(size),
      owned_(std::move(image)),
      image_(owned_.get()),
      system_(false) {}

// size_ is declared before read_, so the length is taken before the move empties the parameter;
// image_ comes after read_ and points into its buffer.
SWjavaclassnode::SWjavaclassnode(const char* name, const char* path, std::vector<uint8_t> image,
                                 tvx::scene::BudgetShare share)
    : name_(tvx::copy_text(name)),
      path_(tvx::copy_text(path)),
      size_(uint32_t(image.size())),
      read_(std::move(image)),
      image_(read_.data()),
      system_(false),
      share_(std::move(share)) {}

// owned_ and read_ stay empty, so the caller's bytes must outlive the node; system_ keeps the
// class out of GetJavaClassesSize.
SWjavaclassnode::SWjavaclassnode(const char* name, const char* path, const uint8_t* image, uint32_t size)
    : name_(tvx::copy_text(name)),
      path_(tvx::copy_text(path)),
      size_(size),
      image_(image),
      system_(true) {}
