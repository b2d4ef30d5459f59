// The ASCII exports of the multi-files: the designer export, the plain
// dump, the header blocks and the column items the files offer.
#include "surveydata/xMAmp.h"
#include "surveydata/xMFile.h"
#include "surveydata/xMIterator.h"
#include "surveydata/xMLine.h"

#include "core/FileChoice.h"
#include "core/PathHelpers.h"
#include "core/xIniSettings.h"
#include "core/xReport.h"
#include "rw/ordcltn.h"
#include "surveydata/export/xAsciiPattern.h"
#include "surveydata/export/xColumnFormat.h"
#include "surveydata/export/xItem.h"
#include "surveydata/export/xPatternDesigner.h"
#include "sysdesc/xEMDesc.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// Text gathered in memory is handed to the stream in pieces of this size.
constexpr std::size_t kChunk = 1 << 16;

// The string is emptied even when the write fails, so that piece cannot be written again; a false
// result has to end the export.
bool Drain(std::string& text, std::ostream& os) {
    os.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
    return os.good();
}

// Pattern files and the designer's dropped items keep no callbacks: each
// pattern item takes the one of the offered item with its code and label.
void AdoptCallbacks(RWOrdered& pattern, const RWOrdered& source) {
    // The first offered item that agrees in both code and label wins, hence the break; a pattern
    // item without a match keeps the callback it already has.
    for (RWCollectable* p : pattern) {
        auto* item = static_cast<xItem*>(p);
        for (const RWCollectable* q : source) {
            const auto* offered = static_cast<const xItem*>(q);
            if (offered->GetCode() == item->GetCode() && offered->Label() == item->Label()) {
                item->SetCallback(offered->GetCallback());
                break;
            }
        }
    }
}

// Owns the items of a collection for the length of an export.
struct ItemsOwner {
    // The collection holds pointers, so two owners must not share an item: each destroys its own
    // when an export returns, early returns included.
    RWOrdered list;
    ~ItemsOwner() { list.clearAndDestroy(); }
};

} // namespace

// --- header blocks -------------------------------------------------------------

void xMFile::WriteAsciiHeader(std::ostream& os) const {
    static const char* const kRule = "/___________________________________";
    // Answers the stream so the value can follow in the same statement. The labels are padded to
    // 12 characters, which puts the tab and colon in one column.
    auto field = [&os](const char* label) -> std::ostream& { return os << label << "\t: "; };
    os << kRule << '\n';
    field("/Version    ") << kWriteVersion << '\n';
    field("/Flight     ") << GetFlight() << '\n';
    field("/No of Lines") << GetNumberOfLines() << '\n';
    field("/MinFid     ") << GetMinFiducial() << '\n';
    field("/MaxFid     ") << GetMaxFiducial() << '\n';
    field("/MinX       ") << GetMinX() << '\n';
    field("/MaxX       ") << GetMaxX() << '\n';
    field("/MinY       ") << GetMinY() << '\n';
    field("/MaxY       ") << GetMaxY() << '\n';
    field("/MinZ       ") << GetMinTopography() << '\n';
    field("/MaxZ       ") << GetMaxZ() << '\n';
    field("/MinAltitude") << GetMinAltitude() << '\n';
    field("/MaxAltitude") << GetMaxAltitude() << '\n';
    field("/Noise Level") << GetNoiseLevel() << '\n';
    os << kRule << '\n';
}

// An approximation without a name leaves its line blank; the taus follow on one line.
void xMAmp::WriteAsciiHeader(std::ostream& os) const {
    xMFile::WriteAsciiHeader(os);
    os << ApproximationName(approximation_) << '\n';
    os << " Taus (sec)\n";
    for (std::int32_t i = taus_.GetFirst(); i <= taus_.GetLast(); ++i) {
        // A stream forgets its width after one insertion, so it is set again for each tau. Five
        // taus make a line of 100 characters.
        os.width(20);
        os << taus_(i);
    }
    os << "\n\n" << std::string(46, '=') << '\n';
}

void xMLine::DumpHeader(std::ostream& os) const {
    static const char* const kRule = "//===================================";
    os << kRule << '\n' << "//Line     : " << GetLineNumber() << '\n' << kRule << '\n';
    os << "//No of Records : " << GetNRows() << '\n';
    os << "//MinFid : " << GetMinFid() << '\n' << "//MaxFid : " << GetMaxFid() << '\n';
    os << "//MinX   : " << GetMinX() << '\n' << "//MaxX   : " << GetMaxX() << '\n';
    os << "//MinY   : " << GetMinY() << '\n' << "//MaxY   : " << GetMaxY() << '\n';
    os << "//MinZ   : " << GetMinZ() << '\n' << "//MaxZ   : " << GetMaxZ() << '\n';
    os << "//MinAltitude   : " << GetMinAltitude() << '\n' << "//MaxAltitude   : " << GetMaxAltitude() << '\n';
    os << kRule << '\n';
}

// --- items -------------------------------------------------------------------

void xMFile::AddStandardItems(std::int32_t, RWOrdered&) {}

// The seven fixed titles take the codes 0 to 6; a component's channels are coded by their column
// in the record. The caller owns the appended items.
void xMAmp::AddStandardItems(std::int32_t, RWOrdered& list) {
    static const char* const kStandard[] = {"FID", "X", "Y", "Z", "Altitude", "Distance", "Error"};
    for (std::int32_t c = 0; c < 7; ++c) list.append(new xItem(kStandard[c], c));
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!HasComponent(id)) continue;
        const std::int32_t first = GetFirstChannel(id);
        const std::int32_t n = GetNumberOfChannels(id);
        const std::string name = std::string("A_") + xTRClasf::ComponentName(id).data() + "(t=";
        for (std::int32_t j = 0; j < n; ++j) {
            char num[16];
            // The number is a running index from the first tau's index, not a time. With taus from
            // 0 and 11 channels the labels run from (t=  0) to (t= 10).
            std::snprintf(num, sizeof num, "%3d", taus_.GetFirst() + j);
            list.append(new xItem((name + num + ")").c_str(), first + j));
        }
    }
}

void xMFile::AddTextItems(RWOrdered& list) {
    // Prepending reverses the order: the list ends up as Text, end-of-line item, then what it held
    // before.
    list.prepend(new xEOLItem);
    list.prepend(new xItem("Text", xItem::kText));
}

void xMFile::AddDataItems(RWOrdered& list, const xEMDesc* descriptor) {
    if (!descriptor) return;
    const xEMFDesc& format = descriptor->GetFormat();
    const std::size_t n = format.GetNumberOfUserItems();
    // The titles are used only when their count equals the file's extra items; otherwise a title
    // could land on the wrong column, so nothing is added.
    if (n != static_cast<std::size_t>(GetNumberOfExtraItems())) return;
    // The codes go on behind the file's columns: with 39 columns and two titles they are 39 and
    // 40.
    const std::int32_t first = GetNumberOfColumns();
    for (std::size_t i = 0; i < n; ++i)
        list.append(new xItem(format.GetUserTitle(i), first + static_cast<std::int32_t>(i)));
}

bool xMFile::ParseFormatDefinition(const RWCString& format, std::ostream& os) {
    return ApplyColumnFormat(format.data(), os);
}

RWCString xMFile::GetPatternFile() const {
    // A pattern file set on the object wins. Otherwise the name is built from the data file's
    // directory, base name and type, and stays null when there is no base name.
    if (!patternFile_.isNull()) return patternFile_;
    const RWCString path = GetFullPath();
    const RWCString base = GetFileBaseName(path);
    if (base.isNull()) return RWCString();
    std::string dir = GetFileDirectory(path).data();
    return PatternFilePath(dir, base, GetFileType());
}

// --- the exports ---------------------------------------------------------------

bool xMFile::WriteAsciiBody(const RWOrdered& pattern, std::ostream& os) {
    // The header is read again: the block shows what the file holds.
    Rewind();
    if (!ReadHeader()) return false;
    {
        // Formatting in a separate stream gives the header default number formatting, whatever
        // flags os carries, and hands it over in one write.
        std::ostringstream header;
        WriteAsciiHeader(header);
        const std::string h = header.str();
        os.write(h.data(), static_cast<std::streamsize>(h.size()));
        if (!os.good()) return false;
    }
    std::string text;
    // The check after each record drains at 65536 characters, so the text can exceed that by about
    // one record; twice the chunk leaves room for it without growing.
    text.reserve(2 * kChunk);
    xFieldWriter w(text);
    xAsciiPatternWriter writer(pattern);
    writer.LabelLine(w);
    xMLine line(this);
    xItemCallbackFD_lineLabel* label = xItemCallbackFD_lineLabel::Shared();
    while (ReadNextLine(line)) {
        // The callback is shared and keeps the number, so it has to be set before the records of
        // this line are written, or line-label items would show the previous line.
        label->SetLineNumber(line.GetLineNumber());
        w.Put("Line ");
        w.SetWidth(6);
        w.Int(line.GetLineNumber());
        w.Put('\n');
        xMIterator it(line, 1, 1);
        for (FloatArray* r = it.First(); r; r = it.Next()) {
            writer.Record(*r, w);
            if (text.size() >= kChunk && !Drain(text, os)) return false;
        }
    }
    return Drain(text, os);
}

bool xMFile::DumpInASCII(std::int32_t option, const RWCString& fileName) {
    // The items follow the layout of the header.
    Rewind();
    if (!ReadHeader()) return false;
    xDoc out;
    out.SetBinary(0);
    const xIniSettings* settings = GetSettings();
    out.SetFileType(settings ? settings->GetCdiAsciiExtension() : RWCString("DOC"));
    FILE_SPEC fs{};
    bool chosen = false;
    if (!fileName.isNull()) {
        out.SetPath(fileName);
        out.GetFileSpec(&fs);
        chosen = true;
    } else {
        out.GetFileSpec(&fs);
        const std::string prompt = std::string("Save ") + GetFileName().data() + " in ASCII file as:";
        chosen = kst::ChooseFileToSave(&fs, prompt.c_str()) == kFileDialogChosen;
    }
    if (!chosen) {
        kst::ReportError("%s", "Cannot open ASCII file");
        return false;
    }

    ItemsOwner source, pattern;
    AddStandardItems(option, source.list);
    const RWCString patternFile = GetPatternFile();
    // Without a loadable pattern the standard items serve, as new objects because each list
    // deletes its own.
    if (!LoadItemPattern(patternFile, &pattern.list)) AddStandardItems(option, pattern.list);
    // Added to the source alone and after the default pattern is made: the text and end-of-line
    // items are on offer, but a default pattern starts without them.
    AddTextItems(source.list);

    // The failure outcomes return before the pattern is saved, so the pattern file stays as it
    // was. There is no outcome for cancelling: closing the designer goes on to the export.
    switch (RunPatternDesigner(source.list, pattern.list)) {
    case xDesignerOutcome::kNotCreated: kst::ReportError("%s", "Cannot create an ASCII pattern dialog."); return false;
    case xDesignerOutcome::kNotInitialised:
        kst::ReportError("%s", "Cannot initialize an ASCII pattern dialog.");
        return false;
    case xDesignerOutcome::kClosed: break;
    }
    // The arrangement is kept even if the export below fails. Callbacks are adopted after the
    // designer has closed, since it may have dropped in items without one.
    SaveItemPattern(patternFile, &pattern.list);
    AdoptCallbacks(pattern.list, source.list);

    // The chosen file is replaced only by a complete export.
    if (!out.OpenForReplace(&fs)) return false;
    std::ostream* os = out.GetStream();
    if (!os || !WriteAsciiBody(pattern.list, *os)) {
        out.AbandonReplace();
        kst::ReportError("Cannot write the ASCII file %s", out.GetFullPath().data());
        return false;
    }
    return out.CommitReplace();
}

// Plain dump of every column, without pattern or designer. Declining the file dialog answers false
// with no message.
bool xMFile::SaveAsAscii(const RWCString& fileName) {
    xDoc out;
    out.SetBinary(0);
    out.SetFileType("TEXT");
    FILE_SPEC fs{};
    if (!fileName.isNull()) {
        out.SetPath(fileName);
        out.GetFileSpec(&fs);
    } else {
        out.GetFileSpec(&fs);
        if (kst::ChooseFileToSave(&fs, "Save data file in ASCII format as:") != kFileDialogChosen) return false;
    }
    if (!out.OpenForReplace(&fs)) return false;
    std::ostream& os = *out.GetStream();
    if (ReadHeader()) WriteAsciiHeader(os);
    Rewind();
    xMLine line(this);
    while (os.good() && ReadNextLine(line)) {
        line.DumpHeader(os);
        for (std::int32_t r = line.GetRowFirst(); r <= line.GetRowLast() && os.good(); ++r) {
            const FloatArray* rec = line.RowAt(r);
            if (!rec) break;
            for (std::int32_t c = rec->GetFirst(); c <= rec->GetLast(); ++c) {
                // At default precision a float needs at most 12 characters, as in -1.23457e-05, so
                // 14 keeps neighbouring values apart.
                os.width(14);
                os << (*rec)(c);
            }
            os << '\n';
        }
    }
    // One check covers the writes above, because a failed stream stays failed until it is cleared.
    if (!os.good()) {
        out.AbandonReplace();
        kst::ReportError("Cannot write the ASCII file %s", out.GetFullPath().data());
        return false;
    }
    return out.CommitReplace();
}
