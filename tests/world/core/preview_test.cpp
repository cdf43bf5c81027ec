// The version-1 preview run by the step of a world that never becomes initialised: the fit of
// the object's box to the view, the turntable rotation, the stereo requests, the background and
// the drawing, mono and stereo, into recorded windows.
#include "fileformat/records/Container.h"
#include "render/device/View.h"
#include "scene/nodes/Background.h"
#include "scene/Layer.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/Object.h"
#include "support/fileformat/MathExpect.h"
#include "support/scene/MeshFixtures.h"
#include "support/world/RecordingHostWorld.h"
#include "support/render/RecordingWindowManager.h"
#include "support/fileformat/TestContainers.h"
#include "world/core/RawBrowseInfo.h"
#include "world/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// Steps a world whose download was begun and never finished, so that it runs the version-1 preview
// from the browse state handed to it. A test sets fields of that state or calls the world, steps,
// and then reads the browse state, the mesh's transform and the calls logged by the windows'
// recording managers. Some effects arrive a step late and some requests are spent by one step, so
// the number of steps and the moment the logs are cleared matter. The static_cast checks nothing:
// a window must really have a RecordingWindowManager before its log is read.
RecordingWindowManager* recording(SWwindow* w) { return static_cast<RecordingWindowManager*>(w->getwindowsmanager()); }

// Keeps the call order and drops the arguments, so one comparison catches a missing, extra or
// misplaced call.
std::vector<std::string> ops(const RecordingWindowManager* m) {
    std::vector<std::string> out;
    for (const WindowManagerCall& c : m->calls) out.push_back(c.op);
    return out;
}

// A version-1 world being shown: a load begun and never finished, the browse state handed over,
// and one mesh whose box runs from (0, 0, 0) to (1, 2, 2), a diagonal of 3.
struct PreviewScene {
    // Declared before the world, hence destroyed after it: the world is given a pointer to this
    // object, not a copy of its own.
    SWRawBrowseInfo info;
    // Also ahead of the world, so the seam is in place before the constructor body asks for the
    // first window.
    WindowManagerSeam seam;
    RecordingHostWorld world;
    // A plain pointer for looking at the mesh, which is handed to the engine object. It stays null
    // when the scene is made without a mesh.
    CTvx_Mesh* mesh = nullptr;
    // The window records are passed to newwindow by address, so this vector must not grow or
    // shrink once the constructor has run.
    std::vector<Tvx_XWindow> records;
    std::vector<SWwindow*> windows;

    // By default one landscape window and the mesh. An empty list of sizes makes a world without
    // windows, and manager() then throws from at().
    explicit PreviewScene(std::vector<Tvx_XWindow> sizes = {window_record(400, 300)}, bool with_mesh = true)
        : records(std::move(sizes)) {
        // No matching end of the download follows anywhere, which is what keeps the world on the
        // preview path of its step.
        world.begindownload(0);
        world.setrawfilebrowseinfo(&info);
        if (with_mesh) {
            auto* material = new CTvx_Material();
            world.getobj()->AddMaterial(material);
            // The three corners span 1, 2 and 2 along the axes, so the diagonal is sqrt(1 + 4 + 4)
            // = 3 and the expected scales come out as simple thirds.
            mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 2, 2}}, {}, {{{0, 1, 2}, {}, material, 7}}).release();
            world.getobj()->AddNode(mesh);
        }
        for (Tvx_XWindow& r : records) windows.push_back(world.windows().newwindow(&r, false, 1));
    }
    RecordingWindowManager* manager(size_t i = 0) const { return recording(windows.at(i)); }
    // Empties the call logs only. Settings such as scene_begin_fails and the state of the world
    // stay as they are.
    void clear() {
        for (SWwindow* w : windows) recording(w)->calls.clear();
    }
};

// s on the diagonal, the rest of the identity.
Mat16 scale(float s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}; }

// ---- fit ----

struct FitCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    int32_t width, height;
    float factor;
    float scale;  // plane width (the larger side is 1) x factor / 3
};

class PreviewFit : public testing::TestWithParam<FitCase> {};

// Two steps are needed because the window's proportions reach the fit one step late. Only the
// portrait cases can show this: for a landscape window the plane width is 1 in both steps.
TEST_P(PreviewFit, TheBoxDiagonalFillsTheFactorsShareOfTheViewWidth) {
    const FitCase& c = GetParam();
    PreviewScene s({window_record(c.width, c.height)});
    s.info.scalefactor = c.factor;
    // The fit comes before the window's size in a step: the first step fits to the view as it
    // was made (plane width 1), the second to the window's.
    EXPECT_TRUE(s.world.step(true, false));
    EXPECT_TRUE(matrix_near(s.info.scalematrix, scale(c.factor / 3.0f), 1e-6f));
    EXPECT_TRUE(s.world.step(true, false));
    // The mesh already carries the first step's scale here, yet the measured diagonal is still 3.
    // A box measured with that scale would make the result drift from step to step.
    EXPECT_FLOAT_EQ(s.info.size, 3.0f);
    EXPECT_EQ(s.info.fitbox.maxy, 2.0f);
    EXPECT_TRUE(matrix_near(s.info.scalematrix, scale(c.scale), 1e-6f));
    // With no rotation and no translation set, the whole object transform is just the scale.
    EXPECT_TRUE(matrix_near(s.info.objecttransform, scale(c.scale), 1e-6f));
    EXPECT_TRUE(matrix_near(s.mesh->GetTransformMatrix(), scale(c.scale), 1e-6f)) << "the object drawn with it";
}

// Only the proportions count, so 800 x 600 gives the same as 400 x 300. At 300 x 400 the height is
// the larger side and becomes 1, the width is 300 / 400 = 0.75, and the scale is 0.75 x 1 / 3 =
// 0.25; a factor of 2 doubles that to 0.5.
const FitCase kFitCases[] = {
    {"Landscape", 400, 300, 1.0f, 1.0f / 3.0f},
    {"TwiceTheSizeSamePlane", 800, 600, 1.0f, 1.0f / 3.0f},
    {"PortraitPlaneThreeQuarters", 300, 400, 1.0f, 0.25f},
    {"HalfTheFactor", 400, 300, 0.5f, 1.0f / 6.0f},
    {"PortraitAtTwiceTheFactor", 300, 400, 2.0f, 0.5f},
};
INSTANTIATE_TEST_SUITE_P(Windows, PreviewFit, testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A scale computed from a diagonal of 0 or infinity would ruin the transform. In the last case the
// box is 6e38 wide, more than a float can hold, although each corner is still a finite number.
TEST(PreviewFitLimits, ABoxWithoutAUsableDiagonalKeepsTheScale) {
    const struct {
        const char* label;
        std::vector<CTvx_Vector> corners;  // empty: no mesh at all
    } cases[] = {
        {"no scene: an empty box", {}},
        {"a point: diagonal 0", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
        {"beyond float range", {{-3e38f, -3e38f, 0}, {3e38f, 3e38f, 0}, {3e38f, -3e38f, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Made without the fixture's own mesh, whose diagonal of 3 would otherwise give a usable
        // fit.
        PreviewScene s({window_record(400, 300)}, false);
        if (!c.corners.empty()) {
            auto* material = new CTvx_Material();
            s.world.getobj()->AddMaterial(material);
            s.world.getobj()->AddNode(make_mesh(c.corners, {}, {{{0, 1, 2}, {}, material, 7}}).release());
        }
        // A start value of 2 differs from both the identity and any fit, so a scale that was reset
        // or recomputed would show.
        s.info.scalematrix = CTvx_Matrix(CTvx_Vector(2, 2, 2));
        EXPECT_TRUE(s.world.step(true, false));
        EXPECT_TRUE(matrix_near(s.info.scalematrix, scale(2.0f), 0.0f));
        EXPECT_TRUE(matrix_near(s.info.objecttransform, scale(2.0f), 0.0f));
    }
}

// ---- rotation ----

TEST(PreviewRotation, AQuarterTurnAboutZIsAppliedOnceAndKept) {
    // The second window is there to catch a rotation applied once per window instead of once per
    // step.
    PreviewScene s({window_record(400, 300), window_record(200, 200)});
    // Counted in whole turns, so 0.25 is 90 degrees.
    s.info.accumulatedrotation = 0.25f;
    s.info.translationmatrix.settranslation(CTvx_Vector(1, 2, 3));
    // The fit scale at factor 1: both windows have a plane width of 1, so it does not matter which
    // one was fitted last.
    const float k = 1.0f / 3.0f;
    // A quarter turn as the axis-and-turns matrix stores it (by -90 degrees): x' = y, y' = -x.
    // T = translation . scale . rotation.
    const Mat16 quarter = {0, k, 0, 1, -k, 0, 0, 2, 0, 0, k, 3, 0, 0, 0, 1};
    // Traced with the corner (1, 0, 0): the turn makes it (0, -1, 0), the scale (0, -1/3, 0) and
    // the translation (1, 5/3, 3). The translation comes last and is therefore not scaled.
    EXPECT_TRUE(s.world.step(true, false));
    // The pending turn has moved into rotationmatrix; left in place, it would be added again by
    // the next step.
    EXPECT_EQ(s.info.accumulatedrotation, 0.0f);
    EXPECT_TRUE(matrix_near(s.info.rotationmatrix, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-6f));
    // The second window (a 200 x 200 view of plane width 1) adds no rotation of its own.
    EXPECT_TRUE(matrix_near(s.info.objecttransform, quarter, 1e-6f));
    EXPECT_TRUE(matrix_near(s.mesh->GetTransformMatrix(), quarter, 1e-6f));

    // The transform is rebuilt from its parts. Multiplying it onto the last one would shrink the
    // object to a ninth and move it a second time.
    EXPECT_TRUE(s.world.step(true, false));
    EXPECT_TRUE(matrix_near(s.info.objecttransform, quarter, 1e-6f)) << "nothing added";

    // A second quarter joins the one kept in rotationmatrix, giving a half turn: both x and y
    // change sign, while the scale and the translation stay.
    s.info.accumulatedrotation = 0.25f;
    s.world.step(true, false);
    const Mat16 half = {-k, 0, 0, 1, 0, -k, 0, 2, 0, 0, k, 3, 0, 0, 0, 1};
    EXPECT_TRUE(matrix_near(s.info.objecttransform, half, 1e-6f));
}

// ---- stereo requests ----

TEST(PreviewStereo, TheFirstRequestSetWinsAndTheOthersWait) {
    // One step takes one request. The switch goes before an explicit on or off, whichever was
    // called first.
    PreviewScene s;
    // Returns the modes sent since the last look, 1 for stereo and 0 for mono, then clears the log
    // so that the next look covers only the steps after it.
    auto modes = [&s] {
        std::vector<int32_t> out;
        for (const WindowManagerCall& c : s.manager()->calls_of("SetMode")) out.push_back(c.a);
        s.clear();
        return out;
    };
    s.world.switchstereoview();
    s.world.setstereoview(true);
    s.world.step(true, false);
    EXPECT_EQ(modes(), std::vector<int32_t>{1}) << "the switch, from off";
    EXPECT_TRUE(s.world.getstereoview());
    // Stereo is already on, yet the waiting request still sends its mode. It is carried out, not
    // compared with the current state.
    s.world.step(true, false);
    EXPECT_EQ(modes(), std::vector<int32_t>{1}) << "the on request, a step later";
    EXPECT_TRUE(s.world.getstereoview());
    s.world.step(true, false);
    EXPECT_TRUE(modes().empty());
    // Called in the opposite order to the first pair. Were the off request taken first, the modes
    // would be 0 and then 1, and stereo would end up on.
    s.world.setstereoview(false);
    s.world.switchstereoview();
    s.world.step(true, false);
    EXPECT_EQ(modes(), std::vector<int32_t>{0}) << "the switch, from on";
    EXPECT_FALSE(s.world.getstereoview());
    s.world.step(true, false);
    EXPECT_EQ(modes(), std::vector<int32_t>{0}) << "the off request";
    EXPECT_FALSE(s.world.getstereoview());
}

TEST(PreviewStereo, WithoutAWindowRequestsStillTakeEffectAndTheAnswerIsFalse) {
    // The list is spelled out as empty because leaving it out would give the default window.
    PreviewScene s(std::vector<Tvx_XWindow>{});
    s.world.setstereoview(true);
    // False says that there was no window to draw, not that the request failed: the stereo state
    // has changed all the same.
    EXPECT_FALSE(s.world.step(true, false));
    EXPECT_TRUE(s.world.getstereoview());
    s.world.switchstereoview();
    EXPECT_FALSE(s.world.step(true, false));
    EXPECT_FALSE(s.world.getstereoview());
}

// ---- drawing ----

// What the engine object sees at each message before (1003) and after (1005) rendering: the
// mesh's transform and the view's projection reference point.
struct Seen {
    // One entry for each before or after message, so a mono step adds two entries and a stereo
    // step four.
    int32_t message;
    // Without a rotation this element is the scale itself, which tells from a single number whose
    // step's transform the mesh has.
    float mesh_x;  // element (0, 0) of the mesh's transform
    CTvx_Vector eye;
    bool node_layer;
};

// The handler keeps a pointer to this Watch and a reference to the scene, so both have to stay
// alive for as long as the world is stepped.
struct Watch {
    std::vector<Seen> seen;
    void attach(PreviewScene& s, CTvx_View* view) {
        auto* logger = new TestContainer("watch");
        logger->react_to = 0;
        // The values are sampled while the message is being handled. After the step it would be
        // too late, since the eye has been put back by then.
        logger->on_message = [this, &s, view](const MessageRecord& r) {
            if (r.message == tvx::kMsgBeforeRender || r.message == tvx::kMsgAfterRender)
                seen.push_back({r.message, s.mesh->GetTransformMatrix()(0, 0), view->GetProjectionReferencePoint(),
                                s.world.getobj()->GetSceneLayer()->GetVisible()});
        };
        s.world.getobj()->AddChild(logger);
    }
};

TEST(PreviewDrawing, MonoTransformsAfterTheFirstMessageAndPresents) {
    PreviewScene s;
    Watch watch;
    watch.attach(s, s.windows[0]->getview());
    // A first step gives the mesh the scale 1/3. The factor is halved afterwards, so that the old
    // transform and the new one can be told apart in the messages.
    s.world.step(true, false);
    s.clear();
    watch.seen.clear();
    // Switched off so that a preview that turned the layer on would be noticed.
    s.world.getobj()->SetRenderNodeLayer(false);
    s.info.scalefactor = 0.5f;
    EXPECT_TRUE(s.world.step(true, false));
    EXPECT_EQ(ops(s.manager()), (std::vector<std::string>{"Clear", "SceneBegin", "SceneEnd", "Blit"}));
    ASSERT_EQ(watch.seen.size(), 2u);
    EXPECT_EQ(watch.seen[0].message, tvx::kMsgBeforeRender);
    EXPECT_FLOAT_EQ(watch.seen[0].mesh_x, 1.0f / 3.0f) << "still the last step's transform";
    EXPECT_EQ(watch.seen[1].message, tvx::kMsgAfterRender);
    EXPECT_FLOAT_EQ(watch.seen[1].mesh_x, 1.0f / 6.0f);
    EXPECT_FALSE(watch.seen[0].node_layer) << "mono leaves the node layer as it is";
}

TEST(PreviewDrawing, StereoDrawsBothEyesApartAlongTheRightVectorAndPutsTheEyeBack) {
    PreviewScene s;
    Watch watch;
    CTvx_View* view = s.windows[0]->getview();
    watch.attach(s, view);
    s.world.setstereoview(true);
    // This step takes the stereo request and its SetMode call. Clearing the log afterwards leaves
    // the calls of one ordinary stereo frame.
    s.world.step(true, false);
    s.clear();
    watch.seen.clear();
    s.world.getobj()->SetRenderNodeLayer(false);
    s.info.scalefactor = 0.5f;
    const CTvx_Vector eye = view->GetProjectionReferencePoint();
    EXPECT_TRUE(s.world.step(true, false));
    // Both clears come before either eye is drawn, and a single Blit presents the pair.
    EXPECT_EQ(ops(s.manager()), (std::vector<std::string>{"Clear", "Clear", "SetDestination", "SceneBegin", "SceneEnd",
                                                          "SetDestination", "SceneBegin", "SceneEnd", "Blit"}));
    // Destination 0 belongs to the eye moved to -x and destination 1 to the eye moved to +x;
    // mixing them up would swap the depth of the picture.
    const auto destinations = s.manager()->calls_of("SetDestination");
    EXPECT_EQ(destinations.at(0).a, 0);
    EXPECT_EQ(destinations.at(1).a, 1);
    // The default view looks down -z with y up: its right is +x, and the eyes sit 0.06 to
    // either side of the reference point (0, 0, 1).
    ASSERT_EQ(watch.seen.size(), 4u);
    EXPECT_TRUE(vector_near(watch.seen[0].eye, CTvx_Vector(eye.x - 0.06f, eye.y, eye.z), 1e-6f));
    EXPECT_TRUE(vector_near(watch.seen[2].eye, CTvx_Vector(eye.x + 0.06f, eye.y, eye.z), 1e-6f));
    // The node layer is switched on after each eye's first message.
    EXPECT_FALSE(watch.seen[0].node_layer);
    // Entries 0 and 1 come from the first eye, 2 and 3 from the second, so an even index is a
    // before message. Unlike in mono, the new scale is in place from entry 0 on.
    for (size_t i = 0; i < watch.seen.size(); ++i) {
        EXPECT_EQ(watch.seen[i].message, i % 2 == 0 ? tvx::kMsgBeforeRender : tvx::kMsgAfterRender);
        if (i > 0) {
            EXPECT_TRUE(watch.seen[i].node_layer) << i;
        }
        EXPECT_FLOAT_EQ(watch.seen[i].mesh_x, 1.0f / 6.0f) << "transformed before the first eye's messages";
    }
    // Compared without tolerance: an eye brought back by adding and subtracting could be slightly
    // off and wander over many frames.
    EXPECT_TRUE(vector_near(view->GetProjectionReferencePoint(), eye, 0.0f)) << "put back";
}

TEST(PreviewDrawing, AFailedSceneHoldsThePictureBackAndResizesWithForceNextStep) {
    PreviewScene s({window_record(400, 300), window_record(200, 100)});
    // Gets the sizing of the new windows out of the way, so that any later SetRenderSize comes
    // from the failure.
    s.world.step(true, false);
    s.clear();
    // Only the first window fails, which shows that its failure also holds back the second.
    s.manager(0)->scene_begin_fails = true;
    EXPECT_TRUE(s.world.step(true, false)) << "the answer counts windows with a view, presented or not";
    EXPECT_TRUE(s.manager(0)->calls_of("Blit").empty());
    EXPECT_TRUE(s.manager(1)->calls_of("Blit").empty()) << "nor the window after it";
    EXPECT_TRUE(s.manager(1)->calls_of("SetRenderSize").empty()) << "the forced resize waits";
    s.manager(0)->scene_begin_fails = false;
    s.clear();
    EXPECT_TRUE(s.world.step(true, false));
    // The force is meant for the window that failed; the other one is presented again without a
    // resize.
    EXPECT_EQ(s.manager(0)->calls_of("SetRenderSize").size(), 1u) << "resized with force";
    EXPECT_TRUE(s.manager(1)->calls_of("SetRenderSize").empty());
    EXPECT_EQ(s.manager(0)->calls_of("Blit").size(), 1u);
    EXPECT_EQ(s.manager(1)->calls_of("Blit").size(), 1u);
}

TEST(PreviewDrawing, ChangeCountersAskForARedraw) {
    PreviewScene s;
    // Two refreshes against three steps: the extra step shows that the counter stops at 0 and that
    // no further redraw is asked for.
    s.windows[0]->refresh();
    s.windows[0]->refresh();
    s.world.step(true, false);
    s.world.step(true, false);
    s.world.step(true, false);
    EXPECT_EQ(s.manager()->calls_of("SetRedraw").size(), 2u);
    EXPECT_EQ(s.windows[0]->getchanges(), 0);
}

TEST(PreviewDrawing, ANewColourBackgroundIsInstalledOnceAndHandedOutOnce) {
    PreviewScene s({window_record(400, 300), window_record(200, 100)});
    // Acts as a one-time request: the step that installs the colour clears the flag again.
    s.info.backgroundcolorset = true;
    s.info.backgroundcolor = 0x336699;
    s.world.step(true, false);
    EXPECT_FALSE(s.info.backgroundcolorset);
    CTvx_Background* background = s.world.getobj()->GetBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetColor(), 0x336699);
    // The world keeps one record of the background last handed out, not one per window, which is
    // why the second manager gets no call.
    EXPECT_EQ(s.world.getwindowbackground(), background);
    const auto handed = s.manager(0)->calls_of("SetBackground");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].p, background);
    EXPECT_TRUE(s.manager(1)->calls_of("SetBackground").empty()) << "the same one is not handed out again";
    s.clear();
    // Without the flag the same object must remain; a new background in each step would be handed
    // out again and again.
    s.world.step(true, false);
    EXPECT_EQ(s.world.getobj()->GetBackground(), background);
    EXPECT_TRUE(s.manager(0)->calls_of("SetBackground").empty());
}

TEST(PreviewDrawing, TheBrowseFilterAppliesTheWantedBilinearFlagOnce) {
    PreviewScene s;
    CTvx_Material* material = s.world.getobj()->GetMaterial();
    ASSERT_NE(material, nullptr);
    // The flag is written only when wanted and applied differ, and applied then follows wanted.
    s.info.bilinearwanted = true;
    s.world.step(true, false);
    EXPECT_TRUE(s.info.bilinearapplied);
    EXPECT_TRUE(material->GetBiLinearFlag());
    // Applied is what the preview last set: a flag changed behind its back stays.
    material->SetBiLinearFlag(false);
    // Wanted and applied are both true here, so the step leaves the material alone.
    s.world.step(true, false);
    EXPECT_FALSE(material->GetBiLinearFlag());
    s.info.bilinearwanted = false;
    // Set to true by hand first, so that the write of false can be seen.
    material->SetBiLinearFlag(true);
    s.world.step(true, false);
    EXPECT_FALSE(s.info.bilinearapplied);
    EXPECT_FALSE(material->GetBiLinearFlag());
}

TEST(PreviewDrawing, OnlyWithABrowseStateButInEveryStep) {
    PreviewScene s;
    // Without a browse state there is nothing to preview from: the step answers false and presents
    // nothing.
    s.world.setrawfilebrowseinfo(nullptr);
    EXPECT_FALSE(s.world.step(true, false));
    EXPECT_TRUE(s.manager()->calls_of("Blit").empty());
    s.world.setrawfilebrowseinfo(&s.info);
    // A disabled window is drawn all the same; a step that does not draw draws too.
    s.windows[0]->enable(false);
    // The first argument is false here, unlike in the other tests, and the picture is still
    // presented once.
    EXPECT_TRUE(s.world.step(false, false));
    EXPECT_EQ(s.manager()->calls_of("Blit").size(), 1u);
}

}  // namespace
