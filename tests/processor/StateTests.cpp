/*
 * Checks how the processor's state is saved and loaded, as the host's binary blob and as the XML
 * document inside it. saveState and restore go through the host's entry points, while
 * applyDocument hands XML text straight to presetState.applyXml, whose flag tells a preset load
 * from a session load. After a load the tests compare parameter values, the preset name and the
 * snapshot. The last tests attach listeners to see which values appear during a load and whether
 * the load lock is held meanwhile.
 */
#include "PresetStore.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace testutil;

namespace
{
juce::MemoryBlock saveState (VelnProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (VelnProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int)block.getSize());
}

// The ASSERT leaves only this helper, so after a document that does not parse the calling test
// still runs on, with a failure recorded.
void applyDocument (VelnProcessor& p, const juce::String& xmlText, bool keepContinuous = false,
                    bool expectedResult = true)
{
    auto xml = juce::parseXML (xmlText);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (p.presetState.applyXml (*xml, keepContinuous), expectedResult);
}

// None of these is the default that BlobHasTheBinaryXmlLayout lists (mix is 35 against 100), so a
// test can tell a value that was kept from one that was reset.
void setSomeValues (VelnProcessor& p)
{
    setRaw (p, "attack", 1);
    setRaw (p, "rate", 5);
    setRaw (p, "hits", 7);
    setRaw (p, "intensity", -3.4f);
    setRaw (p, "doppler", 4.2f);
    setRaw (p, "lowHold", 150);
    setRaw (p, "mix", 35);
}
} // namespace

TEST (SessionState, BlobHasTheBinaryXmlLayout)
{
    VelnProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const char*> (block.getData());
    // Eight header bytes and a closing zero make nine, so a longer block has some text and the
    // reads below stay inside it.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length counts the text alone: a block of 509 bytes would state 500.
    EXPECT_EQ ((size_t)length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (bytes + 8), (size_t)length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VelnTesso "));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 1);
    // getStringAttribute gives an empty string for an absent attribute too, so its presence is
    // checked first.
    EXPECT_TRUE (xml->hasAttribute ("preset"));
    EXPECT_EQ (xml->getStringAttribute ("preset"), "");
    EXPECT_EQ (xml->getAttributeName (0), "stateVersion");

    const std::pair<const char*, double> defaults[] = {
        {"attack", 3},    {"rate", 2},    {"hits", 3},      {"trigger", 0},    {"auto", 0},  {"length", 80},
        {"intensity", 6}, {"colour", 25}, {"doppler", 2.5}, {"sharpness", 40}, {"air", 24},  {"distance", 30},
        {"blend", 0},     {"output", 1},  {"lowHold", 0},   {"continuous", 1}, {"mix", 100},
    };
    for (const auto& [id, value] : defaults)
    {
        auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_NEAR (child->getDoubleAttribute ("value"), value, 1e-6) << id;
    }
}

TEST (SessionState, RoundTripIntoAnotherInstance)
{
    VelnProcessor a;
    setSomeValues (a);
    setRaw (a, "continuous", 0);
    a.presetState.presetName = "Night Ride";

    VelnProcessor b;
    restore (b, saveState (a));
    EXPECT_EQ (normalisedValues (b), normalisedValues (a));
    EXPECT_EQ (b.presetState.presetName, "Night Ride");
    EXPECT_EQ (b.presetState.snapshot, normalisedValues (b));

    VelnProcessor fresh, other;
    restore (other, saveState (fresh));
    EXPECT_EQ (normalisedValues (other), normalisedValues (fresh));
    EXPECT_TRUE (other.presetState.presetName.isEmpty());
}

TEST (SessionState, AttackHoldIsAlwaysReleasedAndContinuousRestored)
{
    VelnProcessor a;
    setRaw (a, "trigger", 1);
    setRaw (a, "continuous", 0);

    VelnProcessor b;
    restore (b, saveState (a));
    EXPECT_EQ (raw (b, "trigger"), 0.0f);
    EXPECT_EQ (raw (b, "continuous"), 0.0f);
}

TEST (SessionState, UnreadableBlobsOnlyReleaseAttackHold)
{
    VelnProcessor source;
    const auto good = saveState (source);

    auto withBytes = [] (std::initializer_list<unsigned char> bytes)
    { return juce::MemoryBlock (std::data (bytes), bytes.size()); };

    // Each damaged blob starts from a good one, so the refusal can only come from that one piece
    // of damage.
    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock zeroLength (good);
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    juce::MemoryBlock negativeLength (good);
    // Four 0xff bytes read as a signed 32-bit length give -1.
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);
    // The length field still counts the whole text and so points past the end of this block.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2); // the XML ends mid-document

    // The 8-byte blob is a bare header that announces 5 bytes; the garbage one has a correct
    // length of 4 but no XML behind it.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"empty", {}},
        {"8 bytes", withBytes ({'V', 'C', '2', '!', 5, 0, 0, 0})},
        {"wrong magic", wrongMagic},
        {"zero length", zeroLength},
        {"negative length", negativeLength},
        {"truncated", truncated},
        {"garbage", withBytes ({'V', 'C', '2', '!', 4, 0, 0, 0, 0xff, 0xfe, 0x00, 0x41})},
    };

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        VelnProcessor p;
        setSomeValues (p);
        setRaw (p, "trigger", 1);
        p.presetState.presetName = "Kept";
        auto expected = normalisedValues (p);
        // The index is a position in the list from normalisedValues and has to follow if the
        // parameter order changes.
        expected[3] = 0.0f; // Attack Hold

        p.setStateInformation (blob.getData(), (int)blob.getSize());
        EXPECT_EQ (normalisedValues (p), expected);
        EXPECT_EQ (p.presetState.presetName, "Kept");
    }
}

TEST (StateDocument, RootTagIsComparedIgnoringCaseOnly)
{
    VelnProcessor p;
    applyDocument (p, R"(<velntesso preset="Lower"><PARAM id="mix" value="40"/></velntesso>)");
    EXPECT_EQ (raw (p, "mix"), 40.0f);
    EXPECT_EQ (p.presetState.presetName, "Lower");

    setRaw (p, "trigger", 1);
    // A foreign root makes applyXml return false with mix and the name left alone, but the pad is
    // released even so.
    applyDocument (p, R"(<OtherPlugin preset="X"><PARAM id="mix" value="10"/></OtherPlugin>)", false, false);
    EXPECT_EQ (raw (p, "mix"), 40.0f);
    EXPECT_EQ (raw (p, "trigger"), 0.0f);
    EXPECT_EQ (p.presetState.presetName, "Lower");
}

TEST (StateDocument, MissingPartsTakeDefaultsAndVersionIsIgnored)
{
    struct DocCase
    {
        const char* name;
        const char* xml;
        float mix;
        const char* preset;
    };
    // An absent PARAM or value gives the default 100, an absent preset attribute an empty name,
    // and 250 ends at 100. An unknown id is passed over without stopping the parameters after it.
    const DocCase cases[] = {
        {"no PARAM for mix",
         R"(<VelnTesso stateVersion="1" preset="A"><PARAM id="hits" value="5"/></VelnTesso>)", 100, "A"},
        {"PARAM without value", R"(<VelnTesso preset="B"><PARAM id="mix"/></VelnTesso>)", 100, "B"},
        {"no preset attribute", R"(<VelnTesso stateVersion="1"><PARAM id="mix" value="20"/></VelnTesso>)", 20,
         ""},
        {"version 2", R"(<VelnTesso stateVersion="2" preset="C"><PARAM id="mix" value="30"/></VelnTesso>)",
         30, "C"},
        {"unknown id",
         R"(<VelnTesso preset="D"><PARAM id="nonsense" value="3"/><PARAM id="mix" value="60"/></VelnTesso>)",
         60, "D"},
        {"out of range", R"(<VelnTesso preset="E"><PARAM id="mix" value="250"/></VelnTesso>)", 100, "E"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelnProcessor p;
        // Mix starts at 35, which no case expects, so each expected value has to come from the
        // load.
        setSomeValues (p);
        applyDocument (p, c.xml);
        EXPECT_EQ (raw (p, "mix"), c.mix);
        EXPECT_EQ (p.presetState.presetName, c.preset);
        EXPECT_EQ (p.presetState.snapshot, normalisedValues (p));
    }

    VelnProcessor p;
    setSomeValues (p);
    applyDocument (p, R"(<VelnTesso><PARAM id="hits" value="5"/></VelnTesso>)");
    EXPECT_EQ (raw (p, "hits"), 5.0f);
    EXPECT_EQ (raw (p, "rate"), 2.0f) << "a parameter left out returns to its default";
    EXPECT_EQ (raw (p, "intensity"), 6.0f);
}

TEST (StateDocument, PresetLoadsKeepContinuousSessionsRestoreIt)
{
    // Continuous starts at its default 1 and the document says 0, so the flag alone decides the
    // outcome.
    const char* doc =
        R"(<VelnTesso preset="P"><PARAM id="continuous" value="0"/><PARAM id="trigger" value="1"/></VelnTesso>)";

    VelnProcessor preset;
    applyDocument (preset, doc, true);
    EXPECT_EQ (raw (preset, "continuous"), 1.0f);
    EXPECT_EQ (raw (preset, "trigger"), 0.0f);

    VelnProcessor session;
    applyDocument (session, doc, false);
    EXPECT_EQ (raw (session, "continuous"), 0.0f);
    EXPECT_EQ (raw (session, "trigger"), 0.0f);
}

TEST (StateDocument, IsWrittenFreshWhateverTheLoadedDocumentCarried)
{
    VelnProcessor p;
    // Version 7, the foo and bar attributes, the extra colour, the unknown id and the Extra
    // element must all be gone when the state is written again.
    applyDocument (p, R"(<VelnTesso foo="x" preset="A" stateVersion="7" bar="y">)"
                      R"(<PARAM id="mix" value="40" colour="red"/><PARAM id="nonsense" value="3"/>)"
                      R"(<Extra note="kept nowhere"/></VelnTesso>)");

    // The session blob and a preset are both written from this document.
    const auto xml = p.presetState.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VelnTesso");
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "stateVersion");
    EXPECT_EQ (xml->getAttributeValue (0), "1");
    EXPECT_EQ (xml->getAttributeName (1), "preset");
    EXPECT_EQ (xml->getAttributeValue (1), "A");

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2) << child->toString();
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        ids.add (child->getStringAttribute ("id"));
    }
    juce::StringArray expected;
    for (auto* parameter : p.getParameters())
        expected.add (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID);
    // The whole list is compared, so a missing, doubled, unknown or reordered PARAM fails.
    EXPECT_EQ (ids, expected);
    EXPECT_EQ (xml->getChildByAttribute ("id", "mix")->getDoubleAttribute ("value"), 40.0);

    // What the host gets back is the same document.
    auto restored =
        juce::AudioProcessor::getXmlFromBinary (saveState (p).getData(), (int)saveState (p).getSize());
    ASSERT_NE (restored, nullptr);
    // With false, isEquivalentTo also requires the attributes in the same order.
    EXPECT_TRUE (restored->isEquivalentTo (xml.get(), false));
}

namespace
{
/** Every value a parameter takes, as the host hears of it. */
struct ValueRecorder : juce::AudioProcessorParameter::Listener
{
    // The parameter is held by reference, so it has to outlive the recorder. Values set before
    // construction are not recorded.
    explicit ValueRecorder (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~ValueRecorder() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
};
} // namespace

TEST (StateDocument, LoadsNeverPassThroughAHeldPadOrAContinuousTheyKeep)
{
    // The audio thread reads every value a parameter takes: a pad held for an instant, or
    // Continuous switched on for one, starts an attack.
    const char* doc = R"(<VelnTesso><PARAM id="continuous" value="1"/><PARAM id="trigger" value="1"/>)"
                      R"(<PARAM id="trigger" value="1"/><PARAM id="mix" value="50"/></VelnTesso>)";
    for (bool keepContinuous : {true, false})
    {
        SCOPED_TRACE (keepContinuous ? "preset" : "session");
        VelnProcessor p;
        // Set before the recorders attach, so that this change is not counted. Off against the
        // document's 1, it shows both paths: a preset load must not touch it, a session load must
        // switch it on in one step.
        setRaw (p, "continuous", 0);
        ValueRecorder continuous (param (p, "continuous")), trigger (param (p, "trigger"));

        applyDocument (p, doc, keepContinuous);
        // The document asks for a held pad twice. A load may leave trigger unreported, but any
        // report has to be 0.
        for (float value : trigger.values)
            EXPECT_EQ (value, 0.0f);
        if (keepContinuous)
            EXPECT_TRUE (continuous.values.empty());
        else
            EXPECT_EQ (continuous.values, std::vector<float> ({1.0f}));
        EXPECT_EQ (raw (p, "mix"), 50.0f);
    }
}

TEST (StateDocument, SavesAndDefaultLoadsWaitForALoadInProgress)
{
    // Each action is watched while it changes something; from another thread, the load lock must
    // then be taken.
    VelnProcessor p;
    // Shares p's presetState, so loadPreset is expected to take the same lock that the probe
    // tries.
    PresetStore store (p.presetState, {});
    // The try comes from a second thread because a re-entrant lock would let the thread that holds
    // it in again. tryEnter does not wait, so join cannot hang on the load, and a lock that was
    // got is given back at once.
    const auto loadLockIsFree = [&p]
    {
        bool isFree = false;
        std::thread other (
            [&]
            {
                isFree = p.presetState.loadLock.tryEnter();
                if (isFree)
                    p.presetState.loadLock.exit();
            });
        other.join();
        return isFree;
    };

    // A save writes the parameters' values into the tree before copying it.
    struct TreeWatcher : juce::ValueTree::Listener
    {
        // onChange has to be set before the listener is added, as calling an empty std::function
        // throws.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { onChange(); }
        std::function<void()> onChange;
    } watcher;
    std::vector<bool> freeDuringSave;
    watcher.onChange = [&] { freeDuringSave.push_back (loadLockIsFree()); };
    // Moves mix off its default before the watcher is attached, so the save has a value to write
    // into the tree.
    setRaw (p, "mix", 42);
    p.parameters.state.addListener (&watcher);
    ASSERT_NE (p.presetState.createXml(), nullptr);
    p.parameters.state.removeListener (&watcher);
    // With no report the comparison below would hold for two empty lists and prove nothing.
    ASSERT_FALSE (freeDuringSave.empty());
    EXPECT_EQ (freeDuringSave, std::vector<bool> (freeDuringSave.size(), false));

    struct LockProbe : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { onChange(); }
        void parameterGestureChanged (int, bool) override {}
        std::function<void()> onChange;
    } probe;
    std::vector<bool> freeDuringDefaults;
    probe.onChange = [&] { freeDuringDefaults.push_back (loadLockIsFree()); };
    param (p, "mix").addListener (&probe);
    ASSERT_TRUE (store.loadPreset ({}));
    param (p, "mix").removeListener (&probe);
    // One entry exactly: mix goes from 42 to 100 in a single step, with the lock taken.
    EXPECT_EQ (freeDuringDefaults, std::vector<bool> ({false}));
    EXPECT_EQ (raw (p, "mix"), 100.0f);
}
