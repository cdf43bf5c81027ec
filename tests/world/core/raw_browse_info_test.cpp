// The version-1 browse state: its defaults after construction and after a reset of the front
// end's navigation, which keeps the preview's fit box and object transform.
#include "fileformat/math/Matrix.h"
#include "support/fileformat/MathExpect.h"
#include "world/core/RawBrowseInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tvxtest::matrix_near;
using tvxtest::vector_near;

// Compares a browse state with its defaults twice: when freshly made, and after clean() has run on
// an object whose fields were changed beforehand. One shared check serves both cases; the fit box
// and the object transform stay outside it, because clean() leaves them alone. The last test
// covers the text slots, their index limits and the link calls that share their storage.
const CTvx_Matrix kIdentity;

// Every field clean() resets, checked against the defaults of the browse state.
void expect_defaults(const SWRawBrowseInfo& info) {
    EXPECT_EQ(info.version, 0);
    // An unset text is a null pointer, not an empty string, so a caller has to test for null
    // before reading it.
    for (int i = 0; i < SWRawBrowseInfo::kTextCount; ++i) EXPECT_EQ(info.gettext(i), nullptr) << "text " << i;
    EXPECT_FALSE(info.backgroundcolorset);
    EXPECT_EQ(info.backgroundcolor, 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.spinaxis[i], 0.0f);
        EXPECT_EQ(info.initialrotation[i], 0.0f);
    }
    EXPECT_EQ(info.spinspeed, 0.0f);
    EXPECT_TRUE(matrix_near(info.initialrotationmatrix, kIdentity, 0.0f));
    // The one vector whose default is not zero: a rotation needs an axis with a length, and here
    // it is z.
    EXPECT_TRUE(vector_near(info.rotationaxis, CTvx_Vector(0.0f, 0.0f, 1.0f), 0.0f));
    EXPECT_TRUE(matrix_near(info.rotationmatrix, kIdentity, 0.0f));
    EXPECT_TRUE(matrix_near(info.translationmatrix, kIdentity, 0.0f));
    EXPECT_TRUE(matrix_near(info.scalematrix, kIdentity, 0.0f));
    // A factor's neutral value is 1. With 0, the preview's fit would scale the object away to
    // nothing.
    EXPECT_EQ(info.scalefactor, 1.0f);
    EXPECT_EQ(info.rotationspeed, 0.0f);
    EXPECT_EQ(info.accumulatedrotation, 0.0f);
    EXPECT_EQ(info.resizefactor, 1.0f);
    // The size goes back to 0 even though the fit box it was measured from is kept.
    EXPECT_EQ(info.size, 0.0f);
    EXPECT_FALSE(info.bilinearwanted);
    EXPECT_FALSE(info.bilinearapplied);
    EXPECT_FALSE(info.extraflag);
}

TEST(RawBrowseInfo, ConstructionGivesTheDefaultsAnEmptyFitBoxAndAnIdentityTransform) {
    const SWRawBrowseInfo info;
    expect_defaults(info);
    // Checked here and not in expect_defaults, which also runs after clean(), when the box still
    // holds its old values.
    EXPECT_TRUE(info.fitbox.IsEmpty());
    EXPECT_TRUE(matrix_near(info.objecttransform, kIdentity, 0.0f));
}

TEST(RawBrowseInfo, CleanRestoresTheNavigationButKeepsTheFitBoxAndTheObjectTransform) {
    SWRawBrowseInfo info;
    // The fields are moved off their defaults first; one left at its default would pass even if
    // clean() forgot it.
    info.setlink("http://example.invalid/a");
    info.setlinktarget("_blank");
    info.settext(2, "two");
    info.settext(3, "three");
    info.version = 7;
    info.backgroundcolorset = true;
    info.backgroundcolor = 0x123456;
    info.spinaxis[1] = 1.0f;
    info.spinspeed = 0.5f;
    info.initialrotation[2] = 0.25f;
    info.initialrotationmatrix = CTvx_Matrix(CTvx_Vector(0, 0, 1), 0.25f);
    info.rotationaxis = CTvx_Vector(1, 0, 0);
    info.rotationmatrix = CTvx_Matrix(CTvx_Vector(1, 0, 0), 0.1f);
    info.translationmatrix.settranslation(CTvx_Vector(1, 2, 3));
    info.scalematrix = CTvx_Matrix(CTvx_Vector(2, 2, 2));
    info.scalefactor = 0.5f;
    info.rotationspeed = 0.01f;
    info.accumulatedrotation = 0.3f;
    info.resizefactor = 2.0f;
    // The arguments go in pairs, lowest and highest for x, then y, then z; the checks of minx and
    // maxz below rely on this.
    info.fitbox = CTvx_BoundBox(-1, 1, -2, 2, -3, 3);
    info.size = 4.0f;
    info.bilinearwanted = info.bilinearapplied = info.extraflag = true;
    const CTvx_Matrix transform(CTvx_Vector(3, 3, 3));
    info.objecttransform = transform;

    // Makes sure the texts were really stored, since otherwise finding null after clean() would
    // prove nothing.
    ASSERT_STREQ(info.getlink(), "http://example.invalid/a");
    ASSERT_STREQ(info.getlinktarget(), "_blank");
    ASSERT_STREQ(info.gettext(2), "two");
    info.clean();

    expect_defaults(info);
    EXPECT_EQ(info.fitbox.minx, -1.0f);
    EXPECT_EQ(info.fitbox.maxz, 3.0f);
    EXPECT_TRUE(matrix_near(info.objecttransform, transform, 0.0f));
}

TEST(RawBrowseInfo, TextsOutsideTheFourAreNeitherStoredNorRead) {
    SWRawBrowseInfo info;
    info.settext(-1, "x");
    // The count itself is the first index past the end, the usual slip in a bounds check.
    info.settext(SWRawBrowseInfo::kTextCount, "x");
    EXPECT_EQ(info.gettext(-1), nullptr);
    EXPECT_EQ(info.gettext(SWRawBrowseInfo::kTextCount), nullptr);
    // Written by index and read back by name: both ways reach the same slot.
    info.settext(SWRawBrowseInfo::kLink, "l");
    EXPECT_STREQ(info.getlink(), "l");
    // Null is a valid argument and removes the text.
    info.setlink(nullptr);
    EXPECT_EQ(info.getlink(), nullptr);
}

}  // namespace
