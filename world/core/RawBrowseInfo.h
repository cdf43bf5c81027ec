// The version-1 browse state: the navigation the front end writes and the preview of a world
// file without interactivity reads to place, scale, spin and colour the object.
#pragma once

#include "fileformat/math/BoundBox.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "fileformat/Text.h"

#include <cstdint>

class SWRawBrowseInfo {
public:
    // Matrices identity, the fit box empty, no texts; then the defaults of clean().
    SWRawBrowseInfo();
    virtual ~SWRawBrowseInfo() = default;
    SWRawBrowseInfo(const SWRawBrowseInfo&) = delete;
    SWRawBrowseInfo& operator=(const SWRawBrowseInfo&) = delete;

    // Frees the four texts and returns every field to its default; the fit box and the object
    // transform keep their values.
    void clean();

    // The front end's texts: the link a click opens and its target frame, and two more it keeps.
    // A setter stores a copy (none for none).
    void setlink(const char* url) { texts_[kLink] = tvx::copy_text(url); }
    const char* getlink() const { return texts_[kLink].get(); }
    void setlinktarget(const char* target) { texts_[kLinkTarget] = tvx::copy_text(target); }
    const char* getlinktarget() const { return texts_[kLinkTarget].get(); }
    void settext(int index, const char* text) {
        if (valid_text(index)) texts_[index] = tvx::copy_text(text);
    }
    const char* gettext(int index) const { return valid_text(index) ? texts_[index].get() : nullptr; }
    static constexpr int kLink = 0;
    static constexpr int kLinkTarget = 1;
    static constexpr int kTextCount = 4;

    // The world file's version-1 number.
    int32_t version = 0;
    // Set by the front end when it wants a colour background; the preview installs it once and
    // clears the flag.
    bool backgroundcolorset = false;
    uint32_t backgroundcolor = 0;
    float spinaxis[3] = {0.0f, 0.0f, 0.0f};
    float spinspeed = 0.0f;
    // Turns about x, y and z, and the rotation they make.
    float initialrotation[3] = {0.0f, 0.0f, 0.0f};
    CTvx_Matrix initialrotationmatrix;
    // Axis of the rotation still to apply.
    CTvx_Vector rotationaxis{0.0f, 0.0f, 1.0f};
    // The rotation applied so far.
    CTvx_Matrix rotationmatrix;
    CTvx_Matrix translationmatrix;
    CTvx_Matrix scalematrix;
    // Fraction of the view's width the object's box diagonal fills.
    float scalefactor = 1.0f;
    float rotationspeed = 0.0f;
    // Turns the next preview step still applies, then clears.
    float accumulatedrotation = 0.0f;
    float resizefactor = 1.0f;
    // The engine object's box at the last preview step and the length of its diagonal.
    CTvx_BoundBox fitbox;
    float size = 0.0f;
    bool bilinearwanted = false;
    bool bilinearapplied = false;
    bool extraflag = false;
    // translation · scale · rotation, as the last preview step worked it out.
    CTvx_Matrix objecttransform;

private:
    static constexpr bool valid_text(int index) { return index >= 0 && index < kTextCount; }

    tvx::Text texts_[kTextCount];
};
