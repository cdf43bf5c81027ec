// The table machinery the stubs and trampolines are made with: the check of a row's JRI signature
// against its C++ types, the argument block's word layout, and every row of the viewer's table.
#include "platform/JavaNatives.h"
#include "plugin/java/Natives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace tvx::platform::natives;
using namespace tvx::plugin::natives;

// Signatures against types, worked out from the signature grammar.
static_assert(signature_matches<void, jint, jint, jbool>("(IIZ)V"));
// Strings, arrays and other class types all pass as jref, so the check accepts any reference form
// for it and does not compare class names.
static_assert(signature_matches<jref, jint, jint>("(II)Ljava/lang/String;"));
static_assert(signature_matches<jref, jint, jref>("(I[I)[B"));
static_assert(signature_matches<jdouble, jint>("(I)D"));
// Holds each argument letter but Z, so a letter paired with the wrong type would stop the build.
static_assert(signature_matches<void, jint, jshort, jbyte, jfloat, jdouble, jref>("(ISBFDLcom/tarvex/math/Vector3;)V"));
// Every leading bracket belongs to the same single reference, however deep the array is.
static_assert(signature_matches<jref, jref>("([[I)[[B"));
static_assert(!signature_matches<void, jint>("(I)I"), "result differs");
static_assert(!signature_matches<void, jint, jint>("(I)V"), "one argument too many");
static_assert(!signature_matches<void, jint>("(II)V"), "one argument too few");
static_assert(!signature_matches<void, jbool>("(I)V"), "Z is not I");
static_assert(!signature_matches<void, jint>("(S)V"), "S is not I");
// Without the semicolon the closing parenthesis is read as part of the class name, and the
// signature never ends properly.
static_assert(!signature_matches<void, jref>("(Ljava/lang/String)V"), "unterminated class name");
static_assert(!signature_matches<void, jint>("I)V"), "no opening parenthesis");
static_assert(!signature_matches<void, jint>("(I)VV"), "trailing characters");
static_assert(!signature_matches<void, jint>("(Q)V"), "unknown letter");

// Words: a double takes two, everything else one; the block is at least as long as the result.
static_assert(words_of<jint, jdouble, jref>() == 4);
// The jint is word 0 and the jdouble words 1 and 2, so the jbool lands in word 3.
static_assert(word_offsets<jint, jdouble, jbool>().at[2] == 3);
// The result is returned in the same block, so a double result needs two words even though the
// argument fills only one.
static_assert(block_words<jdouble>(TypeList<jint>{}) == 2);
static_assert(block_words<jint>(TypeList<jint, jint, jint>{}) == 3);
static_assert(block_words<void>(TypeList<>{}) == 0);

TEST(NativeTable, WordsAreReadAndWrittenAsTheBlockHoldsThem) {
    uint32_t w[2] = {};
    // The return value is the number of words used. Small integers are widened with their sign: -2
    // as a short fills the word as FFFFFFFE.
    EXPECT_EQ(write_word<jshort>(w, jshort(-2)), 1u);
    EXPECT_EQ(w[0], 0xFFFFFFFEu);
    EXPECT_EQ(read_word<jshort>(w), jshort(-2));
    EXPECT_EQ(write_word<jbyte>(w, jbyte(-128)), 1u);
    EXPECT_EQ(w[0], 0xFFFFFF80u);
    EXPECT_EQ(read_word<jbyte>(w), jbyte(-128));
    w[0] = 0x7F00u;  // a short's low half only
    EXPECT_EQ(read_word<jshort>(w), jshort(0x7F00));
    // The word is not zero but its low byte is, so it reads as false.
    w[0] = 0x12345600u;
    EXPECT_EQ(read_word<jbool>(w), 0);
    w[0] = 0x00000100u;
    EXPECT_EQ(read_word<jbool>(w), 0) << "only the low byte counts";
    // Any true value is written as exactly 1, here from 7.
    EXPECT_EQ(write_word<jbool>(w, jbool(7)), 1u);
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(write_word<jdouble>(w, -2.5), 2u);
    // The low half of the double comes first: -2.5 is C004000000000000, so its zero half is in
    // word 0 and C0040000 in word 1.
    EXPECT_EQ(w[0], 0x00000000u);
    EXPECT_EQ(w[1], 0xC0040000u);
    EXPECT_EQ(read_word<jdouble>(w), -2.5);
    EXPECT_EQ(write_word<jfloat>(w, 1.5f), 1u);
    EXPECT_EQ(w[0], 0x3FC00000u);
}

TEST(NativeTable, EveryRowNamesItsStubAndItsRegistrationString) {
    std::set<std::string> names;
    for (const NativeRow& row : NativeRows()) {
        const std::string cls = row.java_class;
        SCOPED_TRACE(cls + "." + row.method);
        // The stub name turns each slash into an underscore, so an underscore in the class name
        // itself would make the two impossible to tell apart.
        EXPECT_EQ(cls.find('_'), std::string::npos);
        EXPECT_EQ(cls.rfind("com/tarvex/", 0), 0u);
        std::string mangled = cls;
        for (char& c : mangled)
            if (c == '/') c = '_';
        // For example, a method run of com/tarvex/A has to be named Java_com_tarvex_A_run_stub.
        EXPECT_EQ(std::string(row.stub_name), "Java_" + mangled + "_" + row.method + "_stub");
        // Name and signature stand together with nothing between them, as in run(I)V.
        EXPECT_EQ(std::string(row.registration), std::string(row.method) + row.signature);
        EXPECT_EQ(std::strncmp(row.signature, "(I", 2), 0) << "the instance handle comes first";
        // FindNativeStub answers null for an unknown name, so a null stub here would let the next
        // comparison pass for a row it cannot find.
        ASSERT_NE(row.stub, nullptr);
        EXPECT_EQ(FindNativeStub(row.stub_name), row.stub);
        // The stub name leaves out the signature, so two overloads of one method would collide
        // here.
        EXPECT_TRUE(names.insert(row.stub_name).second) << "one row per native";
    }
    EXPECT_EQ(FindNativeStub("Java_com_tarvex_NNTarvexMain_noSuchNative_stub"), nullptr);
    EXPECT_EQ(FindNativeStub(nullptr), nullptr);
}

}  // namespace
