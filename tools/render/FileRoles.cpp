/*
 * Checks the named files of a render before anything is read or written, and reports the first
 * conflict as text. Inputs are checked first, then each output is tested by itself, against the
 * inputs and against the outputs before it. Comparison goes through an identity taken from the
 * file system, not through the spelling of the name.
 */
#include "FileRoles.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
struct NamedFile
{
    const char* option;
    juce::File file;
};

struct Identity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    juce::String canonicalPath;

    // An existing file never equals a missing one. Two existing files match on device and inode
    // together, since an inode number is unique only within its device.
    bool operator== (const Identity& other) const
    {
        if (exists != other.exists)
            return false;
        return exists ? (device == other.device && inode == other.inode)
                      : canonicalPath == other.canonicalPath;
    }
};

// stat follows links, so a link gets the identity of its target.
Identity identify (const juce::File& file)
{
    Identity id;
    struct stat info = {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        id.exists = true;
        id.device = info.st_dev;
        id.inode = info.st_ino;
        return id;
    }
    // A missing file has no inode, and realpath needs an existing path, so only the folder is
    // resolved and the name is added back. If /a/link leads to /a/real, then link/x.wav and
    // real/x.wav compare equal. A folder that cannot be resolved keeps its given spelling.
    char resolved[PATH_MAX];
    const auto folder = file.getParentDirectory().getFullPathName();
    id.canonicalPath =
        (::realpath (folder.toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved) : folder) +
        "/" + file.getFileName();
    return id;
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

juce::String checkReadable (const NamedFile& input)
{
    if (input.file.isDirectory())
        return "cannot read " + quoted (input.file) + ": it is a folder (" + input.option + " takes a file)";
    if (!input.file.exists())
        return "cannot read " + quoted (input.file) + ": no such file";
    return {};
}

/** Only a regular file or a new name is ever replaced. */
juce::String checkWritable (const NamedFile& output)
{
    struct stat info = {};
    // A failed stat counts as a new name, so a missing parent folder is not reported here.
    if (::stat (output.file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    if (S_ISDIR (info.st_mode))
        return "will not write " + quoted (output.file) + ": it is a folder (" + output.option +
               " takes a file name)";
    if (!S_ISREG (info.st_mode))
        return "will not write " + quoted (output.file) + ": it is not a regular file (a device or a pipe)";
    return {};
}
} // namespace

juce::String checkFileRoles (const RenderOptions& options)
{
    std::vector<NamedFile> inputs, outputs;
    // An empty File means the option was not given, so it takes no part in the checks.
    if (options.input != juce::File())
        inputs.push_back ({"--input", options.input});
    if (options.stateFile != juce::File())
        inputs.push_back ({"--state", options.stateFile});
    if (options.output != juce::File())
        outputs.push_back ({"--output", options.output});
    if (options.plot != juce::File())
        outputs.push_back ({"--plot", options.plot});

    for (const auto& input : inputs)
        if (auto error = checkReadable (input); error.isNotEmpty())
            return error;

    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& output = outputs[i];
        if (auto error = checkWritable (output); error.isNotEmpty())
            return error;

        const auto id = identify (output.file);
        for (const auto& input : inputs)
            if (id == identify (input.file))
                return "will not write " + quoted (output.file) + ": it is the " + input.option +
                       " file; choose another " + output.option + " name";
        // Looking only at earlier outputs compares each pair once and keeps an output from
        // matching itself.
        for (size_t j = 0; j < i; ++j)
            if (id == identify (outputs[j].file))
                return juce::String (outputs[j].option) + " and " + output.option + " name the same file " +
                       quoted (output.file);
    }
    return {};
}
