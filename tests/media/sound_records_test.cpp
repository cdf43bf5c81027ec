// Sound records: the sound list of the interactivity block, sound records with their codec,
// registration and property records, "7403" containers registered through the container link,
// the codec heads, the safe names of the temporary files and the raw copy.
#include "media/Sound.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "interact/values/Properties.h"
#include "mediadecode/Codec.h"
#include "media/SoundCodecs.h"
#include "media/SoundFile.h"
#include "scene/Object.h"
#include "support/AllocationCounter.h"
#include "support/media/CodecRecordLoad.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/interact/PropertyRecords.h"
#include "support/media/ScriptedSoundPlayer.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// A world with its own temporary folder.
class SoundRecords : public testing::Test {
protected:
    // The folder is set before any load, because a world without one makes no sound files.
    SoundRecords() { world_.tempfiles().settemppath(dir_.path().c_str()); }

    // Each call wraps its payload in a record of its own and loads it into the same world, so
    // several calls in one test add to one list.
    bool load_list(const Bytes& payload) {
        SizedRecord r(payload);
        return world_.getsounds()->Load(&r.record);
    }
    std::vector<CTvx_Sound*> sounds() const {
        std::vector<CTvx_Sound*> out;
        for (CTvx_Sound* s = world_.getsounds()->GetFirst(); s; s = s->GetNext()) out.push_back(s);
        return out;
    }
    // The tests of this fixture do not run the queue, so the number adds up over all the loads of
    // a test.
    int32_t queued() { return world_.soundruntime().getinitqueue()->getnumelements(); }
    int32_t to_remove() const { return world_.tempfiles().getfilestoremove()->getnumelements(); }

    // Runs the codec of the record's tag on the whole record for a new sound of the list, and
    // answers what the codec answered (the registry passes over it).
    bool codec_load(const Bytes& record, CTvx_Sound** made = nullptr) { return load_codec_record(world_, record, made); }

    // Declared before the world so that it is destroyed after it: the world removes its sound
    // files while the folder still exists.
    TempDir dir_;
    SWworld world_;
};

TEST_F(SoundRecords, AListMakesOneSoundPerEntryWithItsKindNameAndFile) {
    const Bytes door = counting_bytes(300);
    const Bytes song = counting_bytes(20);
    // The flag sets the kind, false for a wave and true for MIDI. The first name carries Windows
    // folders, of which only "door.wav" may reach the disk.
    const SoundListEntry entries[] = {
        {false, sound_record_body(std::vector<Bytes>{raw_sound_record("Door", "C:\\sounds\\door.wav", door)})},
        // A MIDI entry whose file name says nothing of its kind.
        {true, sound_record_body(std::vector<Bytes>{raw_sound_record("Tune", "tune.bin", song)})},
    };
    ASSERT_TRUE(load_list(sound_list_payload(entries)));
    const std::vector<CTvx_Sound*> list = sounds();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->GetName(), "Door");
    EXPECT_EQ(list[0]->GetType(), kSoundWave);
    EXPECT_EQ(list[0]->GetFilename(), dir_.path() + "door.wav");
    EXPECT_EQ(list[0]->GetFilesize(), 300u);
    EXPECT_EQ(list[0]->GetSoundGroup(), world_.getsounds());
    EXPECT_EQ(list[0]->GetParent(), world_.getobj());
    EXPECT_STREQ(list[1]->GetName(), "Tune");
    EXPECT_EQ(list[1]->GetType(), kSoundMidi);
    EXPECT_EQ(dir_.read("door.wav"), door);
    EXPECT_EQ(dir_.read("tune.bin"), song);
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(to_remove(), 2);
}

TEST_F(SoundRecords, AFailingEntryStopsTheListAndStaysInIt) {
    const SoundListEntry entries[] = {
        {false, sound_record_body(std::vector<Bytes>{raw_sound_record("One", "one.wav", counting_bytes(4))})},
        {false, sound_record_body(std::vector<Bytes>{raw_sound_record("Two", "two.wav", counting_bytes(400))})},
    };
    const Bytes whole = sound_list_payload(entries);
    // The file ends inside the second sound's data: its reader fails, not just ends.
    const Bytes cut(whole.begin(), whole.end() - 100);
    // The length in front still promises the whole payload while 100 bytes are missing, so the
    // second sound, with 400 bytes of data, runs out of input in the middle of its copy. The first
    // one is complete, hence two sounds listed and one queued.
    MemoryReader reader(ByteWriter().i32(int32_t(whole.size())).raw(cut).bytes());
    CTvx_HunkFile list(&reader.hunk);
    EXPECT_FALSE(world_.getsounds()->Load(&list));
    EXPECT_EQ(sounds().size(), 2u) << "the failing sound stays listed";
    EXPECT_EQ(queued(), 1);
}

TEST_F(SoundRecords, UnknownTagsAreSkippedInTheListAndInTheRecord) {
    TaggedBlock list;
    // Both unknown records stand before the known ones, so the sound is found only if the reader
    // skips exactly their length and lands on the next tag.
    list.record("ZZZZ", Bytes{1, 2, 3});
    const Bytes body = sound_record_body(std::vector<Bytes>{TaggedBlock().record("QQQQ", Bytes{9}).bytes(),
                                                            raw_sound_record("A", "a.wav", counting_bytes(8))});
    list.record("7401", body).end();
    ASSERT_TRUE(load_list(list.bytes()));
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_STREQ(sounds()[0]->GetName(), "A");
}

TEST_F(SoundRecords, ARegistrationInsideAListEntryDoesNotListTheSoundTwice) {
    // The entry already puts its sound on the list, so neither registration may add it again. They
    // do set the kind: the entry says wave, and the byte 2 turns it into MIDI.
    const SoundListEntry entries[] = {{false, sound_record_body(std::vector<Bytes>{
                                                  sound_registration_record(2), sound_registration_record(2),
                                                  raw_sound_record("A", "a.wav", counting_bytes(8))})}};
    ASSERT_TRUE(load_list(sound_list_payload(entries)));
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(world_.getsounds()->GetFirst()->GetNext(), nullptr);
    EXPECT_EQ(sounds()[0]->GetType(), kSoundMidi) << "the registration's kind byte";
}

TEST_F(SoundRecords, ASoundContainerRegistersThroughItsRecordOnceAndUnderItsOwnParent) {
    auto* sound = static_cast<CTvx_Sound*>(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("7403"))));
    ASSERT_NE(sound, nullptr);
    // The loader attaches it before its record is read: the container link gives it the world.
    world_.getobj()->AddChild(sound);
    EXPECT_EQ(sound->GetWorld(), &world_.soundruntime());
    EXPECT_EQ(sound->GetSoundGroup(), world_.getsounds());
    // Being attached gives the sound its world and group but no place in the list; that comes with
    // the registration record.
    EXPECT_TRUE(sounds().empty());
    // The same registration stands before and after the sound data, and the list must still hold
    // the sound once.
    const Bytes body = sound_record_body(std::vector<Bytes>{sound_registration_record(1),
                                                            raw_sound_record("Bell", "bell.raw", counting_bytes(16)),
                                                            sound_registration_record(1)});
    SizedRecord r(body);
    EXPECT_TRUE(sound->Load(&r.record));
    ASSERT_EQ(sounds(), std::vector<CTvx_Sound*>{sound});
    EXPECT_EQ(sound->GetType(), kSoundWave);
    EXPECT_EQ(sound->GetFilename(), dir_.path() + "bell.raw");
    // The stored name is "Bell", so this also shows that the search ignores case.
    EXPECT_EQ(world_.getsounds()->FindByName("BELL"), sound);
}

TEST(SoundContainer, OneThatNeverRegisteredGoesWithTheTreeAfterTheList) {
    TempDir dir;
    {
        SWworld world;
        world.tempfiles().settemppath(dir.path().c_str());
        auto* sound = static_cast<CTvx_Sound*>(
            static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("7403"))));
        // Without a registration record the sound belongs to the tree alone, and its removal, with
        // that of its file, comes when the tree is destroyed.
        world.getobj()->AddChild(sound);
        SizedRecord r(sound_record_body(std::vector<Bytes>{raw_sound_record("Quiet", "quiet.wav", Bytes{1, 2})}));
        EXPECT_TRUE(sound->Load(&r.record));
        // The load makes the file all the same, so a sound may own a temporary file without being
        // in the list.
        EXPECT_EQ(world.getsounds()->GetFirst(), nullptr);
        EXPECT_EQ(dir.files(), std::vector<std::string>{"quiet.wav"});
        // The world's sound list goes before its tree: the sound must not reach back into it.
    }
    EXPECT_TRUE(dir.files().empty());
}

TEST_F(SoundRecords, ASoundWithoutAGroupDecodesNothingAndRegistersNowhere) {
    // This sound is in no list and no tree, so it has no group to decode with. The name and file
    // stay unset and the load answers false, but the registration after the failed part is still
    // read and its byte 2 makes the kind MIDI.
    CTvx_Sound sound;
    const Bytes body = sound_record_body(
        std::vector<Bytes>{raw_sound_record("Lost", "lost.wav", counting_bytes(16)), sound_registration_record(2)});
    SizedRecord r(body);
    EXPECT_FALSE(sound.Load(&r.record));
    EXPECT_EQ(sound.GetName(), nullptr);
    EXPECT_EQ(sound.GetFilename(), nullptr);
    EXPECT_EQ(sound.GetType(), kSoundMidi);
    EXPECT_TRUE(dir_.files().empty());
}

TEST_F(SoundRecords, PropertiesAreReadIntoTheSound) {
    const Bytes props = simple_property_list(8, "Volume", StoredValue::real(0.5f));
    const SoundListEntry good[] = {{false, sound_record_body(std::vector<Bytes>{
                                               raw_sound_record("A", "a.wav", counting_bytes(4)),
                                               sound_properties_record(props)})}};
    ASSERT_TRUE(load_list(sound_list_payload(good)));
    EXPECT_NE(sounds()[0]->findbyname("Volume"), nullptr);
}

// One stored file name and what must come of it. A null file means that the list still loads and
// the sound stays in it, but without a file.
struct NameCase {
    const char* name;
    const char* stored;  // null: an empty string in the record
    const char* file;    // the file made in the folder; null when none
};

class SoundFileNames : public SoundRecords, public testing::WithParamInterface<NameCase> {};

TEST_P(SoundFileNames, TheFileIsMadeInsideTheFolderOrNotAtAll) {
    const NameCase& c = GetParam();
    // A file already there keeps its bytes.
    ASSERT_TRUE(write_file(dir_.path() + "taken.wav", Bytes{7, 7}));
    const SoundListEntry entries[] = {{false, sound_record_body(std::vector<Bytes>{raw_sound_record(
                                                  "S", c.stored ? std::optional<std::string_view>(c.stored)
                                                                : std::nullopt,
                                                  Bytes{1, 2, 3})})}};
    ASSERT_TRUE(load_list(sound_list_payload(entries)));
    CTvx_Sound* s = sounds().at(0);
    // Names such as "-x" have no extension to tell a kind from, so the wave kind can only come
    // from the list entry.
    EXPECT_EQ(s->GetType(), kSoundWave) << "the kind the record set stays";
    if (c.file) {
        EXPECT_EQ(s->GetFilename(), dir_.path() + c.file);
        EXPECT_EQ(dir_.read(c.file), (Bytes{1, 2, 3}));
        EXPECT_EQ(queued(), 1);
        EXPECT_EQ(to_remove(), 1);
    } else {
        EXPECT_EQ(s->GetFilename(), nullptr);
        EXPECT_EQ(queued(), 0) << "a sound that can never be made ready is not queued";
        EXPECT_EQ(to_remove(), 0);
        // Nothing new may appear beside the file put there at the start, not even an empty one.
        EXPECT_EQ(dir_.files(), std::vector<std::string>{"taken.wav"});
    }
    EXPECT_EQ(dir_.read("taken.wav"), (Bytes{7, 7}));
}

// Defined ahead of the table, which keeps a pointer into it. With 300 characters it is longer than
// the 255 bytes that common file systems allow for a name.
const std::string kLongName(300, 'x');
// Only the part after the last separator counts, whether slash or backslash: "a/b\\ring" gives
// "ring", and "../taken.wav" gives "taken.wav", which exists, so the file becomes "1-taken.wav". A
// last part that is empty, a dot, two dots or too long makes no file.
const NameCase kNameCases[] = {
    {"Plain", "ring.wav", "ring.wav"},
    {"BackslashFolders", "C:\\a\\b\\ring.wav", "ring.wav"},
    {"SlashFolders", "/etc/../ring.wav", "ring.wav"},
    {"MixedFolders", "a/b\\ring", "ring"},
    {"OptionLike", "-x", "-x"},
    {"TakenNameGetsANumber", "../taken.wav", "1-taken.wav"},
    {"Empty", nullptr, nullptr},
    {"EndsInAFolder", "sounds/", nullptr},
    {"Dot", "a/.", nullptr},
    {"DotDot", "..", nullptr},
    {"TooLong", kLongName.c_str(), nullptr},
};
INSTANTIATE_TEST_SUITE_P(Names, SoundFileNames, testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundRecords, SoundsOfOneNameGetTheFirstFreeNumbers) {
    // Each sound holds its own index as its single byte, so the contents tell which load made
    // which file: the third sound, with byte 2, finds "same.wav" and "1-same.wav" taken and gets
    // "2-same.wav".
    std::vector<SoundListEntry> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back({false, sound_record_body(std::vector<Bytes>{
                                      raw_sound_record("S", "x\\same.wav", Bytes{uint8_t(i)})})});
    ASSERT_TRUE(load_list(sound_list_payload(entries)));
    EXPECT_EQ(dir_.files(), (std::vector<std::string>{"1-same.wav", "2-same.wav", "same.wav"}));
    EXPECT_EQ(dir_.read("2-same.wav"), Bytes{2});
}

TEST_F(SoundRecords, AWorldWithoutAFolderMakesNoFile) {
    // A world of its own, because the fixture has already given its world a folder.
    SWworld world;  // no temporary path
    const SoundListEntry entries[] = {
        {false, sound_record_body(std::vector<Bytes>{raw_sound_record("S", "s.wav", Bytes{1})})}};
    SizedRecord r(sound_list_payload(entries));
    ASSERT_TRUE(world.getsounds()->Load(&r.record));
    EXPECT_EQ(world.getsounds()->GetFirst()->GetFilename(), nullptr);
    EXPECT_EQ(world.soundruntime().getinitqueue()->getnumelements(), 0);
}

TEST_F(SoundRecords, TheRawCopyStoresTheLengthAndFailsOnAShortRecord) {
    // 20,000 bytes: pieces of 8,192, 8,192 and 3,616.
    const Bytes big = counting_bytes(20000);
    const SoundListEntry whole[] = {
        {false, sound_record_body(std::vector<Bytes>{raw_sound_record("Big", "big.wav", big)})}};
    ASSERT_TRUE(load_list(sound_list_payload(whole)));
    EXPECT_EQ(dir_.read("big.wav"), big);
    // The length word claims more than the record holds: the copy fails at the first piece it
    // cannot read whole, the size is the claimed one, and the sound is not queued. The sound
    // record itself goes on: the codec's answer is not looked at.
    CTvx_Sound* cut = nullptr;
    // The copy asks for a first piece of 8,192 bytes and the record holds 100, so it fails before
    // anything is written and the file stays empty.
    EXPECT_FALSE(codec_load(raw_sound_record("Cut", "cut.wav", counting_bytes(100), 9000), &cut));
    EXPECT_EQ(cut->GetFilesize(), 9000u);
    EXPECT_EQ(cut->GetFilename(), dir_.path() + "cut.wav");
    EXPECT_TRUE(dir_.read("cut.wav").empty());
    EXPECT_EQ(queued(), 1);
    EXPECT_EQ(to_remove(), 2) << "the file made is removed with the world";
    // The same failure through the list: 20 bytes are claimed and 10 are there, yet the list
    // loads, and the queue still holds only "Big".
    const SoundListEntry entries[] = {{false, sound_record_body(std::vector<Bytes>{
                                                  raw_sound_record("Cut2", "cut2.wav", counting_bytes(10), 20)})}};
    EXPECT_TRUE(load_list(sound_list_payload(entries)));
    EXPECT_EQ(queued(), 1);
}

TEST_F(SoundRecords, TheRawCopyAllocatesNothingPerPiece) {
    auto allocations = [&](size_t n) {
        const Bytes record = raw_sound_record("S", "s" + std::to_string(n) + ".wav", counting_bytes(n));
        auto* sound = new CTvx_Sound();
        world_.getsounds()->Add(sound);
        MemoryReader reader(record);
        // The tag is stepped over by hand, so that the record opened next starts at the length and
        // its body goes straight to the codec.
        reader.hunk.PeekType();
        reader.hunk.SkipType();
        CTvx_HunkFile sub(&reader.hunk);
        SWcodec_sound_uncompressed codec;
        // Counting starts only here, so the allocations for the record, the sound and the reader
        // stay out of the number.
        AllocationCounter counter;
        EXPECT_TRUE(codec.Load(&sub, SWcodecTarget::of(sound)));
        return counter.count();
    };
    // One piece against fifty: the same allocations (names, paths, the queue entry).
    EXPECT_EQ(allocations(100), allocations(50 * 8192));
}

TEST_F(SoundRecords, CodedSoundsReadTheirHeadAndDecodeIntoAQueuedWaveFile) {
    const Bytes records[] = {
        coded_sound_record("7490", "Voice", "voice.wav", 16, 1, 8000, counting_bytes(40), 2),
        coded_sound_record("7495", "Music", "music.wav", 16, 1, 22050, counting_bytes(40)),
    };
    // Each record comes in a list of its own, and both lists load into the same world.
    for (const Bytes& record : records) {
        const SoundListEntry entries[] = {{false, sound_record_body(std::vector<Bytes>{record})}};
        ASSERT_TRUE(load_list(sound_list_payload(entries)));
    }
    // The 2 is the last value given to the "7490" record above, read back from the sound.
    EXPECT_EQ(world_.getsounds()->FindByName("voice")->GetSC36(), 2);
    EXPECT_NE(world_.getsounds()->FindByName("music"), nullptr);
    EXPECT_EQ(dir_.files(), (std::vector<std::string>{"music.wav", "voice.wav"}));
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(to_remove(), 2);
    // A format cut short fails the codec (its file is made first and stays empty), and a head
    // cut short too (before any file).
    ByteWriter cut;
    // The head is whole, but the format stops after its first 16-bit value, so "s.wav" is already
    // made when the codec fails.
    cut.sized(tag("7493"), std::nullopt, [&] { cut.raw(sound_codec_head("Short", "s.wav")).i16(16); });
    EXPECT_FALSE(codec_load(cut.bytes()));
    ByteWriter head;
    // This record ends before its head is complete, so "v.wav" must be missing from the folder
    // listing at the end.
    head.sized(tag("7490"), std::nullopt, [&] { head.raw(sound_codec_head("Voice2", "v.wav")); });
    EXPECT_FALSE(codec_load(head.bytes()));
    EXPECT_EQ(queued(), 2);
    // No data: a wave file of the header alone, queued.
    EXPECT_TRUE(codec_load(coded_sound_record("7492", "Eight", "e.wav", 16, 1, 8000)));
    EXPECT_EQ(queued(), 3);
    // With no data to decode, the 48 bytes are the header alone.
    EXPECT_EQ(dir_.read("e.wav").size(), 48u);
    EXPECT_EQ(dir_.files(), (std::vector<std::string>{"e.wav", "music.wav", "s.wav", "voice.wav"}));
}

TEST(SoundCodecCompatibility, TheCodedVariantsNeedTheirChannelsAndRate) {
    // The scripted players report 2 channels at 22,050 Hz.
    ScriptedSoundPlayers script;
    SWworld world;
    auto* sound = new CTvx_Sound("S");
    sound->SetFilename("s.wav");
    world.getsounds()->Add(sound);
    ASSERT_TRUE(sound->Init());
    // The sound reports 2 channels at 22,050 Hz, and of these six variants only "7496" accepts
    // that pair.
    const struct {
        uint32_t id;
        bool compatible;
    } cases[] = {{fourcc("7496"), true},  {fourcc("7494"), false}, {fourcc("7495"), false},
                 {fourcc("7492"), false}, {fourcc("7491"), false}, {fourcc("7490"), false}};
    for (const auto& c : cases) {
        ASSERT_NE(world.getcodecs()->getcodecbyid(c.id), nullptr);
        EXPECT_EQ(tvx::media::coded_sound_compatible(c.id, sound), c.compatible) << c.id;
        // Without a sound the answer is false for each of the variants, the matching one included.
        EXPECT_FALSE(tvx::media::coded_sound_compatible(c.id, nullptr));
    }
    // An id outside the table is refused even with a sound that one of the variants accepts.
    EXPECT_FALSE(tvx::media::coded_sound_compatible(fourcc("7499"), sound));
}

}  // namespace
