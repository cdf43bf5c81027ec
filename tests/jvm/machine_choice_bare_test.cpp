// The machine choice in a process whose runtime lacks the browser's peer class: the dummy machine
// with the failure's description, and nothing left pending in Java.
#include "support/jvm/JvmFixture.h"

#include "plugin/browser/ErrorManager.h"

namespace {

using namespace tvxtest;

std::unique_ptr<CJavaMachine> make_machine(JRIEnv* env) { return std::make_unique<CNSJavaMachine>(env, peer_of); }

TEST(JavaMachineChoiceWithoutPeer, TheDummyMachineKeepsTheMissingClassAsItsReason) {
    RecordingErrorManager errors;
    errors.error_string_prefix = "missing class";
    MachineScope scope(nullptr);
    EXPECT_EQ(InstallJavaMachine(jri(), make_machine), nullptr);
    auto* dummy = dynamic_cast<TvxPDummyJavaMachine*>(JavaMachine);
    ASSERT_NE(dummy, nullptr);
    EXPECT_STREQ(dummy->GetReason(), "missing class");
    ASSERT_FALSE(errors.calls.empty());
    EXPECT_EQ(errors.calls.back().operation, "GetErrorString");
    EXPECT_EQ(errors.calls.back().identity, &TvxErr_OurJavaClassMissing);
    EXPECT_EQ(take_java_exception(), "");
    delete JavaMachine;
    JavaMachine = nullptr;
}

TEST(JavaMachineChoiceWithoutPeer, TheBrowserSideClassesAreNeverKnownByNameOnly) {
    JRIEnv* env = jri();
    for (const char* name : {"com/tarvex/NNTarvexMain", "com/tarvex/TarvexMain", "com/tarvex/NNTarvexClassLoader"}) {
        EXPECT_EQ(env->functions->FindClass(env, name), 0u) << name;
        EXPECT_EQ(take_java_exception(), "java.lang.ClassNotFoundException") << name;
    }
}

}  // namespace
