/*
 * Exercises saving, listing, loading, stepping through and deleting presets against real files in
 * a temporary folder. The fixture joins a processor, a folder of its own and a store, and the
 * store works on the same preset state that the tests read and set directly. A typical test sets
 * parameters by id, saves or writes a file by hand, changes the live values and then loads, so
 * that a leftover value cannot pass for a loaded one. Preset name and snapshot are checked
 * alongside the files, because a refused operation has to leave them as they were.
 */
#include "PresetFile.h"
#include "PresetStore.h"
#include "PresetTestFolder.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <sys/resource.h>
#endif

namespace
{
// Member order matters here: the store is built from the processor's state and the temporary
// folder's path, so both are declared before it. Destruction runs the other way, which ends the
// store before its folder is removed and before the processor goes.
class PresetStoreTest : public ::testing::Test
{
protected:
    // Reads the value in the parameter's own units, not the normalised 0 to 1. The id has to
    // exist, as an unknown one yields a null pointer that is dereferenced here.
    float get (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    // Takes the value in the parameter's own units, so that tests can write 47 for a length and
    // compare it with what get returns.
    void set (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // The host-facing setter expects a normalised value, hence the conversion first; passing
        // 47 directly would land outside its 0 to 1 range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Matches on the id attribute among the direct children, whatever their tag, and returns null
    // when none carries that id.
    juce::XmlElement* paramElement (juce::XmlElement& document, const juce::String& id) const
    {
        return document.getChildByAttribute ("id", id);
    }

    VelnProcessor processor;
    PresetTestFolder temp;
    // The store gets a subfolder that nobody has created yet, which lets tests see whether an
    // operation makes the folder or leaves it absent.
    PresetStore store{processor.presetState, temp.root.getChildFile ("Presets").getFullPathName()};
    // A reference, not a copy: names and snapshots written by the store show up here, and what a
    // test assigns here is what the store sees.
    PresetState& state = processor.presetState;
};

// Sixty distinct characters, 26 + 26 + 8, all legal, so that only the length limit can alter the
// name and a cut at the wrong place shows.
const juce::String sixtyCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";
} // namespace

// Pins the rules for turning typed text into a file name: illegal characters are dropped rather
// than replaced, outer spaces are trimmed, inner gaps stay and 48 characters are kept at most.
TEST (PresetStoreNames, LegalNames)
{
    struct Case
    {
        juce::String name, expected;
    };
    // The row with 47 letters checks the order of the steps. Cutting "a…a bcd" to 48 characters
    // leaves a space at the end, and trimming after the cut brings it to 47. In "a: / b" both
    // illegal characters vanish but the two spaces around the slash remain.
    const Case cases[] = {
        {" My/Preset: 1 ", "MyPreset 1"},
        {sixtyCharacters, sixtyCharacters.substring (0, 48)},
        {"///", ""},
        {"\"#@,;:<>*^|?\\/", ""},
        {"  Mid  gap  ", "Mid  gap"},
        {"Already fine", "Already fine"},
        {juce::String::repeatedString ("a", 47) + " bcd", juce::String::repeatedString ("a", 47)},
        {"a: / b", "a  b"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetStore::legalName (c.name), c.expected) << "name: '" << c.name << "'";
        // A legal name has to pass through unchanged, or a preset saved under its cleaned name
        // could not be found again by that name.
        EXPECT_EQ (PresetStore::legalName (c.expected), c.expected) << "not stable: '" << c.expected << "'";
    }
}

TEST_F (PresetStoreTest, DefaultFolderIsThePerUserOneAndIsNotCreatedUpFront)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Orvane Audio/VELN Tesso/Presets");
    // The real user folder may already exist on the machine running the test, so the check
    // compares before and after instead of expecting it to be absent.
    const bool existedBefore = expected.exists();

    PresetStore userStore (state);

    EXPECT_EQ (userStore.folder, expected);
    EXPECT_EQ (expected.exists(), existedBefore);
    EXPECT_FALSE (store.folder.exists());
}

// The raw and the cleaned name have to lead to the same file, for saving as well as for looking
// up, and the current preset takes the cleaned one.
TEST_F (PresetStoreTest, SavingUsesTheLegalNameForFileAndCurrentPreset)
{
    ASSERT_TRUE (store.writePreset (" My/Preset: 1 "));
    EXPECT_TRUE (store.folder.getChildFile ("MyPreset 1.velnpreset").existsAsFile());
    EXPECT_EQ (state.presetName, "MyPreset 1");
    EXPECT_TRUE (store.exists (" My/Preset: 1 "));
    EXPECT_TRUE (store.exists ("MyPreset 1"));

    ASSERT_TRUE (store.writePreset (sixtyCharacters));
    EXPECT_TRUE (
        store.folder.getChildFile (sixtyCharacters.substring (0, 48) + ".velnpreset").existsAsFile());
    EXPECT_EQ (state.presetName, sixtyCharacters.substring (0, 48));

    // The document inside carries the legal name too.
    auto document = juce::parseXML (store.fileFor ("MyPreset 1"));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("preset"), "MyPreset 1");
}

// Both "///" and blanks come down to an empty name. That has to be refused before anything touches
// the disk, so not even the folder may appear.
TEST_F (PresetStoreTest, NameWithNothingLegalIsNeverWritten)
{
    state.presetName = "Before";

    EXPECT_FALSE (store.exists ("///"));
    EXPECT_FALSE (store.writePreset ("///"));
    EXPECT_FALSE (store.writePreset ("   "));
    EXPECT_FALSE (store.folder.exists());
    EXPECT_EQ (state.presetName, "Before");
}

TEST_F (PresetStoreTest, ListsPresetFilesInNaturalCaseInsensitiveOrder)
{
    EXPECT_TRUE (store.listNames().isEmpty()); // the folder does not exist yet

    for (auto name : {"preset 10", "B", "a", "preset 2"})
        temp.write (juce::String ("Presets/") + name + ".velnpreset", "<VelnTesso/>");
    // Three decoys follow: a file with another extension, a preset one level down, and a directory
    // that has the preset extension. None of them may be listed.
    temp.write ("Presets/notes.txt", "not a preset");
    temp.write ("Presets/Sub/Hidden away.velnpreset", "<VelnTesso/>");
    store.folder.getChildFile ("Folder.velnpreset").createDirectory();

    // Plain character order would put "B" before "a" and "preset 10" before "preset 2"; the
    // expected list ignores case and compares digit runs as numbers.
    EXPECT_EQ (store.listNames(), juce::StringArray ({"a", "B", "preset 2", "preset 10"}));
    EXPECT_FALSE (store.exists ("Folder"));
    EXPECT_FALSE (store.exists ("Hidden away"));
    EXPECT_TRUE (store.exists ("preset 2"));
}

// The momentary trigger is written as 0 even while it is held, whereas the live parameter keeps
// its 1. Continuous is stored with its actual value, although loading does not apply it.
TEST_F (PresetStoreTest, SavedFileHoldsTheTriggerReleasedAndContinuousAsItIs)
{
    set ("trigger", 1.0f);
    set ("continuous", 0.0f);
    set ("length", 47.0f);

    ASSERT_TRUE (store.writePreset ("Held"));
    EXPECT_EQ (get ("trigger"), 1.0f); // saving does not let go of the pad

    const auto text = store.fileFor ("Held").loadFileAsString();
    // Pins the exact first line of the file, including its carriage return and line feed.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "VelnTesso");
    // The fallback of -1 makes a missing value attribute fail here; with a fallback of 0 it would
    // look like a released trigger.
    EXPECT_EQ (paramElement (*document, "trigger")->getDoubleAttribute ("value", -1.0), 0.0);
    EXPECT_EQ (paramElement (*document, "continuous")->getDoubleAttribute ("value", -1.0), 0.0);
    EXPECT_EQ (paramElement (*document, "length")->getDoubleAttribute ("value", -1.0), 47.0);
}

// A second processor starts from its own defaults, so the values can reach it only through the
// file.
TEST_F (PresetStoreTest, RoundTripThroughAnotherProcessor)
{
    // Each value differs from that parameter's default, so one that was skipped on saving or
    // loading is noticed. Trigger and continuous are left out because loading treats them
    // specially.
    const std::pair<const char*, float> values[] = {
        {"attack", 1.0f},     {"rate", 5.0f},    {"hits", 7.0f},    {"auto", 2.0f},       {"length", 33.0f},
        {"intensity", -4.3f}, {"colour", 61.0f}, {"doppler", 0.7f}, {"sharpness", 12.0f}, {"air", 99.0f},
        {"distance", 87.0f},  {"blend", 2.0f},   {"output", 0.0f},  {"lowHold", 215.0f},  {"mix", 42.0f}};
    for (auto [id, value] : values)
        set (id, value);
    ASSERT_TRUE (store.writePreset ("Round"));

    VelnProcessor other;
    PresetStore otherStore (other.presetState, store.folder.getFullPathName());
    ASSERT_TRUE (otherStore.loadPreset ("Round"));

    EXPECT_EQ (other.presetState.presetName, "Round");
    for (auto [id, value] : values)
        EXPECT_NEAR (other.parameters.getRawParameterValue (id)->load(), value, 1.0e-4f) << id;
    // Loading also has to renew the snapshot, otherwise the fresh values would count as edits.
    EXPECT_FALSE (otherStore.isModified());
}

TEST_F (PresetStoreTest, LoadingKeepsContinuousAndReleasesAttackHold)
{
    set ("length", 47.0f);
    set ("continuous", 0.0f);
    ASSERT_TRUE (store.writePreset ("Keep"));

    // Moves the live values away from the saved ones, so the checks below tell apart what was
    // loaded (length), kept (continuous) and released (trigger).
    set ("length", 90.0f);
    set ("continuous", 1.0f);
    set ("trigger", 1.0f);
    state.presetName = "Elsewhere";

    // The surrounding spaces are trimmed for the lookup, and the name recorded afterwards is the
    // trimmed one.
    ASSERT_TRUE (store.loadPreset (" Keep "));
    EXPECT_EQ (get ("length"), 47.0f);
    EXPECT_EQ (get ("continuous"), 1.0f);
    EXPECT_EQ (get ("trigger"), 0.0f);
    EXPECT_EQ (state.presetName, "Keep");
    EXPECT_FALSE (store.isModified());
}

// A file renamed or copied outside the program still carries its old name inside. The file name
// wins, so the current preset agrees with what the list shows.
TEST_F (PresetStoreTest, NameComesFromTheFileNotTheDocument)
{
    temp.write (
        "Presets/Outer.velnpreset",
        "<VelnTesso stateVersion=\"1\" preset=\"Inner\"><PARAM id=\"mix\" value=\"12\"/></VelnTesso>");

    ASSERT_TRUE (store.loadPreset ("Outer"));
    EXPECT_EQ (state.presetName, "Outer");
    EXPECT_EQ (get ("mix"), 12.0f);
}

// A load either applies completely or changes nothing: parameters, name and snapshot are all
// compared after each refused document.
TEST_F (PresetStoreTest, FailedLoadsLeaveTheSettingsAlone)
{
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const juce::String goodStart =
        header + "<VelnTesso stateVersion=\"1\"><PARAM id=\"length\" value=\"50\"/>";
    // Well-formed and valid apart from its size: the padding alone equals the limit, and the tags
    // around it push the file over. Only the size check can therefore refuse it.
    const auto oversize =
        goodStart + juce::String::repeatedString (" ", (int)PresetFile::maxBytes) + "</VelnTesso>";

    struct Case
    {
        const char* what;
        juce::String text; // empty: no file at all
    };
    const Case cases[] = {
        {"missing file", {}},
        {"not XML", "length = 50"},
        {"unclosed root", goodStart},
        {"foreign document", header + "<Other><PARAM id=\"length\" value=\"50\"/></Other>"},
        {"over 1 MiB", oversize},
    };

    for (const auto& c : cases)
    {
        // Starts each round without a file, so the missing-file case really has none and no case
        // reads the text of the one before.
        store.folder.deleteRecursively();
        if (c.text.isNotEmpty())
            temp.write ("Presets/Broken.velnpreset", c.text);

        // 33 is neither the 50 found in the documents nor the default of 80, so both a partial
        // load and a fall back to the defaults would show.
        set ("length", 33.0f);
        state.presetName = "Before";
        const auto snapshotBefore = state.snapshot;

        EXPECT_FALSE (store.loadPreset ("Broken")) << c.what;
        EXPECT_EQ (get ("length"), 33.0f) << c.what;
        EXPECT_EQ (state.presetName, "Before") << c.what;
        EXPECT_EQ (state.snapshot, snapshotBefore) << c.what;
    }

    // A directory with a preset's name and extension must not count as a preset to load.
    store.folder.getChildFile ("Folder.velnpreset").createDirectory();
    EXPECT_FALSE (store.loadPreset ("Folder"));
}

// Together with the oversize case above this fixes the boundary: the limit itself is accepted,
// anything longer is refused.
TEST_F (PresetStoreTest, FileOfExactlyTheSizeLimitStillLoads)
{
    const juce::String start = "<VelnTesso stateVersion=\"1\"><PARAM id=\"length\" value=\"50\"/>";
    const juce::String end = "</VelnTesso>";
    // Spaces take one byte each, so padding is simply what the two tags leave over. Counting bytes
    // rather than characters matches how the file size is measured.
    const int padding = (int)PresetFile::maxBytes - start.getNumBytesAsUTF8() - end.getNumBytesAsUTF8();
    const auto file =
        temp.write ("Presets/Big.velnpreset", start + juce::String::repeatedString (" ", padding) + end);
    // Guards the arithmetic above: a file that missed the limit by a byte would not test the
    // boundary.
    ASSERT_EQ (file.getSize(), PresetFile::maxBytes);

    EXPECT_TRUE (store.loadPreset ("Big"));
    EXPECT_EQ (get ("length"), 50.0f);
}

// The empty name stands for the defaults. Unlike loading a file, this leaves a held trigger held;
// the name is cleared and the snapshot renewed.
TEST_F (PresetStoreTest, DefaultSettingsLeaveAttackHoldAndContinuous)
{
    // Every value set here differs from its default, which separates the two that must survive
    // from the three that must be reset.
    set ("trigger", 1.0f);
    set ("continuous", 0.0f);
    set ("length", 21.0f);
    set ("mix", 3.0f);
    set ("attack", 0.0f);
    state.presetName = "Something";

    ASSERT_TRUE (store.loadPreset ({}));

    // The defaults of the parameter table, written out rather than read back from the parameters.
    const std::pair<const char*, float> defaults[] = {
        {"attack", 3.0f},    {"rate", 2.0f},    {"hits", 3.0f},    {"auto", 0.0f},       {"length", 80.0f},
        {"intensity", 6.0f}, {"colour", 25.0f}, {"doppler", 2.5f}, {"sharpness", 40.0f}, {"air", 24.0f},
        {"distance", 30.0f}, {"blend", 0.0f},   {"output", 1.0f},  {"lowHold", 0.0f},    {"mix", 100.0f}};
    for (auto [id, value] : defaults)
        EXPECT_NEAR (get (id), value, 1.0e-4f) << id;

    EXPECT_EQ (get ("trigger"), 1.0f);
    EXPECT_EQ (get ("continuous"), 0.0f);
    EXPECT_EQ (state.presetName, "");
    EXPECT_FALSE (store.isModified());
}

// Modified means that a live value differs from the snapshot taken at the last save or load, not
// that something has been touched.
TEST_F (PresetStoreTest, ModifiedIgnoresAttackHoldAndContinuous)
{
    ASSERT_TRUE (store.writePreset ("Base"));
    EXPECT_FALSE (store.isModified());

    set ("trigger", 1.0f);
    set ("continuous", 0.0f);
    EXPECT_FALSE (store.isModified());

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged->paramID == "trigger" || ranged->paramID == "continuous")
            continue;

        const float before = ranged->getValue();
        // Jumps to the far end of the normalised range, which moves the value by at least half of
        // it: 0.75 goes to 0, 0.5 goes to 1. No parameter can stay within the tolerance.
        ranged->setValueNotifyingHost (before > 0.5f ? 0.0f : 1.0f);
        EXPECT_TRUE (store.isModified()) << ranged->paramID;
        // Returning to the saved value has to clear the modified state again, which a flag set on
        // every change would not do.
        ranged->setValueNotifyingHost (before);
        EXPECT_FALSE (store.isModified()) << ranged->paramID;
    }

    // The tolerance is 0.0001 of the normalised range.
    const auto lengthIndex = (size_t)processor.parameters.getParameter ("length")->getParameterIndex();
    // The snapshot holds normalised values in the order of the processor's parameters, hence the
    // lookup by parameter index.
    const float saved = state.snapshot[lengthIndex];
    // Shifts the saved side instead of the live one, giving an exact small distance: 0.00005 is
    // inside the tolerance, 0.0002 below is outside.
    state.snapshot[lengthIndex] = saved + 0.00005f;
    EXPECT_FALSE (store.isModified());
    state.snapshot[lengthIndex] = saved + 0.0002f;
    EXPECT_TRUE (store.isModified());

    // A snapshot that does not match the parameters says nothing.
    state.snapshot.pop_back();
    EXPECT_FALSE (store.isModified());
}

// The cycle runs through the defaults, written as the empty name, and then the presets in list
// order: "", A, B and back to "".
TEST_F (PresetStoreTest, NeighbourCyclesThroughDefaultAndPresets)
{
    struct Case
    {
        bool withPresets;
        juce::String current;
        int direction;
        juce::String expected;
    };
    // A current name that is not in the list steps as if from the defaults, so "Zed" goes to A
    // forwards and to B backwards. "a" going forward gives A; had it matched A without regard to
    // case, the answer would be B.
    const Case cases[] = {
        {false, "", +1, ""},    {false, "", -1, ""},    {false, "Gone", +1, ""},
        {true, "", +1, "A"},    {true, "A", +1, "B"},   {true, "B", +1, ""},
        {true, "", -1, "B"},    {true, "B", -1, "A"},   {true, "A", -1, ""},
        {true, "Zed", +1, "A"}, {true, "Zed", -1, "B"}, {true, "a", +1, "A"}, // exact match only
    };

    for (const auto& c : cases)
    {
        store.folder.deleteRecursively();
        if (c.withPresets)
            for (auto name : {"B", "A"})
                temp.write (juce::String ("Presets/") + name + ".velnpreset", "<VelnTesso/>");

        state.presetName = c.current;
        EXPECT_EQ (store.neighbour (c.direction), c.expected)
            << "from '" << c.current << "' going " << c.direction << (c.withPresets ? " with A and B" : "");
    }
}

// Deleting removes the file and, if it was the current preset, its name. Parameters and snapshot
// stay, so later edits are still measured against the deleted preset's values.
TEST_F (PresetStoreTest, DeletingTheCurrentPresetKeepsTheSound)
{
    ASSERT_TRUE (store.writePreset ("Other"));
    set ("length", 61.0f);
    ASSERT_TRUE (store.writePreset ("Current"));
    const auto snapshot = state.snapshot;

    EXPECT_TRUE (store.deletePreset ("Other"));
    EXPECT_EQ (state.presetName, "Current");

    EXPECT_TRUE (store.deletePreset (" Current "));
    EXPECT_FALSE (store.fileFor ("Current").exists());
    EXPECT_EQ (state.presetName, "");
    EXPECT_EQ (get ("length"), 61.0f);
    EXPECT_EQ (state.snapshot, snapshot);
    EXPECT_FALSE (store.isModified());
    set ("length", 62.0f);
    EXPECT_TRUE (store.isModified());

    // Deleting something that is not there succeeds, as the wanted outcome already holds.
    EXPECT_TRUE (store.deletePreset ("Never existed"));
}

TEST_F (PresetStoreTest, DeleteThatTheFileSystemRefusesKeepsTheName)
{
    // A non-empty directory in the preset's place cannot be deleted as a file.
    temp.write ("Presets/Stuck.velnpreset/inside.txt", "x");
    // Assigned directly, since a directory cannot be loaded to become the current preset.
    state.presetName = "Stuck";

    // The name may be dropped only once the deletion has worked; otherwise the state would forget
    // a preset that is still in the folder.
    EXPECT_FALSE (store.deletePreset ("Stuck"));
    EXPECT_EQ (state.presetName, "Stuck");
}

TEST_F (PresetStoreTest, OverwritingReplacesTheFileAndLeavesNothingBehind)
{
    set ("length", 40.0f);
    ASSERT_TRUE (store.writePreset ("Same"));
    set ("length", 70.0f);
    ASSERT_TRUE (store.writePreset ("Same"));

    // Counts every entry, directories included, so a temporary file left over from the replacement
    // would be noticed.
    const auto files = store.folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "Same.velnpreset");

    // Neither 40 nor 70, so the value read after loading shows which of the two saves the file
    // holds.
    set ("length", 20.0f);
    ASSERT_TRUE (store.loadPreset ("Same"));
    EXPECT_EQ (get ("length"), 70.0f);
}

TEST_F (PresetStoreTest, WriteIntoAFolderThatCannotBeCreatedFails)
{
    temp.write ("plain.txt", "a file, not a folder");
    // A path beneath a regular file can never become a folder, which makes creation fail without
    // relying on permissions.
    PresetStore blocked (state, temp.root.getChildFile ("plain.txt/Presets").getFullPathName());
    state.presetName = "Before";

    EXPECT_FALSE (blocked.writePreset ("New"));
    EXPECT_EQ (state.presetName, "Before");
    EXPECT_EQ (temp.root.getChildFile ("plain.txt").loadFileAsString(), "a file, not a folder");
}

TEST_F (PresetStoreTest, WriteOverADirectoryFailsAndKeepsTheName)
{
    temp.write ("Presets/Taken.velnpreset/inside.txt", "x");
    // A successful save gives the state a current name, and the refused one below must not replace
    // it.
    ASSERT_TRUE (store.writePreset ("Before"));

    EXPECT_FALSE (store.writePreset ("Taken"));
    EXPECT_EQ (state.presetName, "Before");
    EXPECT_TRUE (store.folder.getChildFile ("Taken.velnpreset/inside.txt").existsAsFile());
    EXPECT_EQ (store.listNames(), juce::StringArray ({"Before"}));
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (PresetStoreTest, WriteCutShortByAFullDiskKeepsTheOldFile)
{
    set ("length", 40.0f);
    ASSERT_TRUE (store.writePreset ("Kept"));
    const auto oldText = store.fileFor ("Kept").loadFileAsString();
    // The old document has to be longer than the 200 bytes allowed below, or the write would fit
    // under the limit and succeed.
    ASSERT_GT (oldText.length(), 300);

    // Makes the new document differ from the old one, so that an unchanged text proves the old
    // file survived.
    set ("length", 70.0f);
    state.presetName = "Before";

    // A file size limit makes writes come up short, as a full disk does; the signal it would
    // raise is ignored so that the write only reports the failure.
    rlimit original{};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = original;
    // Lowers the soft limit alone. An ordinary process may raise that again up to the hard limit,
    // which is what allows the restore below.
    limited.rlim_cur = 200;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    // The result is kept and checked only after the restore: the limit covers the whole process,
    // including any file the test output goes to.
    const bool written = store.writePreset ("Kept");

    setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (store.fileFor ("Kept").loadFileAsString(), oldText);
    EXPECT_EQ (state.presetName, "Before");
    EXPECT_EQ (store.folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}
#endif

// Separates the reasons that a plain true or false would merge: nothing to load under that name,
// or a file that is no usable preset.
TEST_F (PresetStoreTest, FailedLoadsTellAMissingFileFromOneThatCannotBeRead)
{
    using Result = PresetStore::LoadResult;
    struct Case
    {
        const char* what;
        juce::String text; // empty: no file at all
        Result expected;
    };
    // The last row holds one space because an empty text would stand for no file.
    const Case cases[] = {
        {"missing file", {}, Result::notFound},
        {"not XML", "length = 50", Result::unreadable},
        {"foreign document", "<Other><PARAM id=\"length\" value=\"50\"/></Other>", Result::unreadable},
        {"empty file", " ", Result::unreadable},
    };

    for (const auto& c : cases)
    {
        store.folder.deleteRecursively();
        if (c.text.isNotEmpty())
            temp.write ("Presets/Broken.velnpreset", c.text);

        EXPECT_EQ (store.load ("Broken"), c.expected) << c.what;
    }

    // A directory and a name with nothing legal in it both count as not found, since neither leads
    // to a preset file.
    store.folder.getChildFile ("Folder.velnpreset").createDirectory();
    EXPECT_EQ (store.load ("Folder"), Result::notFound);
    EXPECT_EQ (store.load ("///"), Result::notFound);
}

TEST_F (PresetStoreTest, PresetFilesWhoseNamesNoTypedNameGivesStillLoad)
{
    // Files copied in from elsewhere can carry any name the file system allows.
    const juce::StringArray oddNames{"Quote \"x\"",  "Hash #1 @home",
                                     "a, b; c: d",   "<angle> *star* ^caret^",
                                     "pipe | what?", juce::String::repeatedString ("L", 60),
                                     "Trailing ",    " Leading"};

    set ("length", 33.0f);
    ASSERT_TRUE (store.writePreset ("Source"));
    const auto source = store.fileFor ("Source");
    for (int i = 0; i < oddNames.size(); ++i)
    {
        // Gives every copy its own length, 40 for the first up to 47 for the eighth, so a load
        // that picked the wrong file is recognised.
        set ("length", 40.0f + (float)i);
        ASSERT_TRUE (store.writePreset ("Source"));
        ASSERT_TRUE (source.copyFileTo (store.folder.getChildFile (oddNames[i] + ".velnpreset")));
    }
    // Removes the template, leaving just the oddly named files to be listed.
    ASSERT_TRUE (source.deleteFile());

    const auto listed = store.listNames();
    EXPECT_EQ (listed.size(), oddNames.size()) << listed.joinIntoString (" | ");

    for (int i = 0; i < oddNames.size(); ++i)
    {
        const auto& name = oddNames[i];
        SCOPED_TRACE (name.toStdString());
        EXPECT_TRUE (listed.contains (name));
        EXPECT_TRUE (store.exists (name));

        set ("length", 20.0f);
        ASSERT_EQ (store.load (name), PresetStore::LoadResult::loaded);
        EXPECT_EQ (get ("length"), 40.0f + (float)i);
        EXPECT_EQ (state.presetName, name);
        // Reading a StringArray beyond its last index gives an empty string, which is also how the
        // defaults are written, so the last preset needs no special case.
        EXPECT_EQ (store.neighbour (+1), listed[listed.indexOf (name) + 1]); // past the end: the defaults

        // Saving the current preset overwrites its own file rather than starting another one.
        set ("length", 70.0f);
        ASSERT_TRUE (store.writePreset (name));
        EXPECT_EQ (state.presetName, name);
        EXPECT_EQ (store.listNames().size(), oddNames.size());
        set ("length", 20.0f);
        ASSERT_TRUE (store.loadPreset (name));
        EXPECT_EQ (get ("length"), 70.0f);
    }

    EXPECT_TRUE (store.deletePreset (oddNames[0]));
    EXPECT_FALSE (store.folder.getChildFile (oddNames[0] + ".velnpreset").exists());
    // The loop ended with the last odd name as the current preset; deleting another one must not
    // disturb it.
    EXPECT_EQ (state.presetName, oddNames.getReference (oddNames.size() - 1));

    // A name typed in is still made legal: the odd file is not what a new save writes to.
    ASSERT_TRUE (store.writePreset ("Hash #2 @home"));
    EXPECT_TRUE (store.folder.getChildFile ("Hash 2 home.velnpreset").existsAsFile());
}

// Names made of dots, a tilde or a separator can be misread when turned back into a path. Whatever
// the list offers has to survive that way back.
TEST_F (PresetStoreTest, EveryListedNameLoads)
{
    ASSERT_TRUE (store.writePreset ("Source"));
    const auto source = store.fileFor ("Source");
    for (auto* name : {"back\\slash", ".velnpreset", "...", "..", "~tilde", "dots...", " "})
        // Straight into the folder, as a file manager puts it: getChildFile alone would take the
        // "~" for a home folder and write outside it.
        source.copyFileTo (store.folder.getChildFile ("./" + juce::String (name) + ".velnpreset"));

    // Seven odd names and the source make eight. A copy that failed or landed elsewhere would
    // otherwise go unnoticed.
    ASSERT_EQ (store.folder.getNumberOfChildFiles (juce::File::findFiles), 8);

    for (const auto& name : store.listNames())
        EXPECT_TRUE (store.loadPreset (name)) << "'" << name << "'";
}

// The order begins with the next stop and ends with the current one, so a caller can try each
// entry in turn and skip those that fail to load.
TEST_F (PresetStoreTest, StepOrderGoesRoundTheCycleAndEndsWhereItStarted)
{
    for (auto name : {"B", "A", "C"})
        temp.write (juce::String ("Presets/") + name + ".velnpreset", "<VelnTesso/>");

    struct Case
    {
        juce::String current;
        int direction;
        juce::StringArray expected;
    };
    // From B forwards the steps are C, the defaults, A, and B itself. An unknown name is treated
    // as the defaults and therefore ends on the empty name.
    const Case cases[] = {
        {"", +1, {"A", "B", "C", ""}},  {"", -1, {"C", "B", "A", ""}},     {"B", +1, {"C", "", "A", "B"}},
        {"B", -1, {"A", "", "C", "B"}}, {"Gone", +1, {"A", "B", "C", ""}}, {"Gone", -1, {"C", "B", "A", ""}},
    };
    for (const auto& c : cases)
    {
        state.presetName = c.current;
        EXPECT_EQ (store.stepOrder (c.direction), c.expected)
            << "from '" << c.current << "' going " << c.direction;
        // Both functions have to agree: a single step is the first entry of the full order.
        EXPECT_EQ (store.neighbour (c.direction), c.expected[0]);
    }

    store.folder.deleteRecursively();
    // Without presets the cycle consists of the defaults alone.
    EXPECT_EQ (store.stepOrder (+1), juce::StringArray ({""}));
}

// The question has to be answered without creating anything, which is checked right after the
// first call.
TEST_F (PresetStoreTest, CanWriteFolderOnlyWhereAFolderCanBeMade)
{
    EXPECT_TRUE (store.canWriteFolder()); // not there yet, but its parent is
    EXPECT_FALSE (store.folder.exists());

    temp.write ("plain.txt", "a file, not a folder");
    // The regular file blocks all three: as the folder itself, as its parent, and as an ancestor
    // two levels up.
    for (auto* path : {"plain.txt", "plain.txt/Presets", "plain.txt/Deeper/Presets"})
        EXPECT_FALSE (PresetStore (state, temp.root.getChildFile (path).getFullPathName()).canWriteFolder())
            << path;
}
