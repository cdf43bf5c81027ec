// The version-1 browse state's construction and reset.
#include "world/core/RawBrowseInfo.h"

// Construction and later resets share one routine, clean(), so a default changed there must also
// be changed in the field's initialiser in the class, which the constructor's call overwrites.
SWRawBrowseInfo::SWRawBrowseInfo() { clean(); }

void SWRawBrowseInfo::clean() {
    // Afterwards getlink(), getlinktarget() and gettext() answer null until a setter stores a new
    // copy.
    for (tvx::Text& text : texts_) text.reset();
    version = 0;
    backgroundcolorset = false;
    backgroundcolor = 0;
    for (float& v : spinaxis) v = 0.0f;
    spinspeed = 0.0f;
    for (float& v : initialrotation) v = 0.0f;
    initialrotationmatrix = CTvx_Matrix();
    rotationaxis = CTvx_Vector(0.0f, 0.0f, 1.0f);
    rotationmatrix = CTvx_Matrix();
    translationmatrix = CTvx_Matrix();
    scalematrix = CTvx_Matrix();
    scalefactor = 1.0f;
    rotationspeed = 0.0f;
    accumulatedrotation = 0.0f;
    resizefactor = 1.0f;
    size = 0.0f;
    bilinearwanted = false;
    bilinearapplied = false;
    extraflag = false;
}
