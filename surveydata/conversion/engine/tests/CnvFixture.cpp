/*
 * Runs one conversion for a test: Convert wires a factory to a replacement BIN file, the
 * descriptor, the input files and the optional callbacks, then commits or abandons the output by
 * whether the factory completed. Owner collects what the factory reports meanwhile, and only a
 * committed file is read back into the Result.
 */
#include "CnvFixture.h"

#include "rw/cstring.h"

namespace cnvtest {

BOOLEAN Owner::DoCommand(long command, void* data) {
    if (command == 1216) messages.push_back(static_cast<RWCString*>(data)->data());
    if (command == 1206) items.push_back(static_cast<RWCString*>(data)->data());
    // Without data the command counts as one step.
    if (command == 1205) steps += data ? *static_cast<std::int32_t*>(data) : 1;
    return TRUE;
}

Result Convert(xEMDesc& desc, const std::string& dir, const std::vector<std::string>& files,
               const RunOptions& options) {
    Result r;
    const std::string path = dir + "/T.BIN";
    Owner owner;
    {
        xMData bin;
        bin.SetPath(path.c_str());
        EXPECT_TRUE(bin.OpenForReplace());
        xASCII2BinFactory f(&owner);
        f.SetChecker(options.checker);
        f.SetOutput(&bin);
        f.SetDescriptor(&desc);
        std::vector<RWCString> list;
        for (const auto& s : files) list.emplace_back(s.c_str());
        f.SetFileList(list);
        f.SetFileType(options.fileType, options.fileType == 0 ? "ASCII" : "BINARY");
        if (options.ask) f.SetAskBadValue(options.ask);
        if (options.edit) f.SetTextEditor(options.edit);
        f.ConvertFiles();
        r.complete = f.IsComplete();
        r.stopped = f.IsSet(xPrsFactory::Stop);
        if (r.complete)
            EXPECT_TRUE(bin.CommitReplace());
        else
            bin.AbandonReplace();
        // Closed here, before ReadBack opens the same path through an xMData of its own.
        bin.Close();
    }
    r.messages = owner.messages;
    if (r.complete) ReadBack(path, r);
    return r;
}

} // namespace cnvtest
