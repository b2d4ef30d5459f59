// xASCII2BinFactory: reads the survey's ASCII files record by record as
// the EM system descriptor's data format describes them and writes the
// records, line by line, into the project's BIN file (xMData).
//
// A record is N whitespace-separated numbers that may span text lines.
// Plain files carry the line label as an item; line-header files (the data
// format's Geosoft flag) start each line with "LINE <number>" (any case)
// and may hold "/" comment lines. Each token is judged whole at its own
// position: a token that is not a number (CnvNumber.h) gives 0 at a
// position the data format does not use, and asks the user ("Terminate",
// "Text Editor", "Skip record", with "Skip all") at one it uses.
//
// BIN record (columns from 0): FID, East, North, Z (the Z item, else
// z(ASL) minus altitude, else 0), Altitude, Distance from the line's first
// record, per component present the channels (time domain) or in-phase then
// quadrature values (frequency domain), each item x normalisation of the
// component x window weight, then the user items, then receiver pitch, yaw,
// roll and transmitter pitch, yaw, roll. Lines whose FIDs decrease are
// stored reversed; line records skip -32767 in their statistics.
//
// The factory allocates nothing per record: one reusable record, a fixed
// table of where every column comes from, and the reader's one buffer.
// Progress steps and event pumping are coalesced; the stop bit is tested
// before every record.
//
// Once a file's first record shows one record a text line, its lines are
// read in units (kst::RunOrdered, on worker threads when there are more
// than one, else in turn on this thread): this thread cuts the rest of the
// file into byte ranges, each unit's text lines (those that start in its
// range) are read from the file and turned into BIN records, and this
// thread takes the records in file order exactly as it takes those it reads
// itself. A line the workers cannot take alone (a value that is
// not a number where the data format uses one, a short row, a line header)
// ends the run there: this thread reads that record itself, with its
// questions and reports, and the workers go on after it. The BIN file is
// the same bytes at any number of threads.
#pragma once

#include "core/xPrsFactory.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "rw/cstring.h"
#include "sysdesc/xTRClasf.h"
#include "surveydata/conversion/engine/CnvTextReader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class xCnvChecker;
class xEMDesc;
class xMData;
class xMLine;

class xASCII2BinFactory : public xPrsFactory {
public:
    // Answers of the bad-value question.
    enum BadValueAnswer { kTerminate = 0, kTextEditor = 1, kSkipRecord = 2 };
    // The bad-value question: the text and the "Skip all" flag the user may
    // set; answers one of BadValueAnswer.
    using AskBadValue = std::function<int(const std::string& text, short* skipAll)>;
    // Lets the user edit the file between two byte offsets ("ASCII Editor").
    using EditText = std::function<void(const std::string& path, std::int64_t from, std::int64_t to)>;

    xASCII2BinFactory();
    explicit xASCII2BinFactory(CBoss* owner);
    // Takes descriptor, BIN file and file list; the checker and the line
    // origin start afresh, and positions and weights are built again.
    xASCII2BinFactory(const xASCII2BinFactory& other);
    xASCII2BinFactory& operator=(const xASCII2BinFactory& other);
    xPrsFactory& operator=(const xPrsFactory& other) override;
    ~xASCII2BinFactory() override;

    void SetChecker(xCnvChecker* checker) { checker_ = checker; }
    // The BIN file, open for output (a replacement), not owned.
    void SetOutput(xMData* bin) { bin_ = bin; }
    // Ignores null; otherwise builds positions and weights.
    void SetDescriptor(xEMDesc* desc);
    void SetFileList(const std::vector<RWCString>& paths) {
        files_ = paths;
        hasFiles_ = true;
    }
    // 0 "ASCII", 1 "BINARY" (read as text all the same).
    void SetFileType(std::int32_t index, const RWCString& name) {
        fileType_ = index;
        fileTypeName_ = name;
    }
    void SetAskBadValue(AskBadValue ask) { ask_ = std::move(ask); }
    void SetTextEditor(EditText edit) { edit_ = std::move(edit); }
    // Progress counts bytes of input shifted right by this (ProgressShift).
    void SetProgressShift(int shift) { shift_ = shift; }
    // The shift that brings a byte count into a 32-bit progress range.
    static int ProgressShift(std::int64_t totalBytes);

    // Sets up the BIN layout and writes its header; false (with the reason
    // in GetInitError) when a descriptor, the BIN file or the file list is
    // missing or a position of the data format cannot index a record.
    virtual bool Initialize();
    // Converts every file of the list; the caller then reads IsComplete.
    virtual void ConvertFiles();
    // Every file was read to its end and the BIN written: no stop, no
    // failed write, no refused set-up.
    bool IsComplete() const { return complete_; }
    const RWCString& GetInitError() const { return initError_; }

    // Column tables (time domain: channel positions; frequency domain:
    // in-phase and quadrature positions), normalisation and weights.
    const FloatArray& GetNormalization() const { return norm_; }
    const FloatMatrix& GetWeights() const { return weights_; }

    // Shared by all factories of the program, cleared at ConvertFiles.
    static bool IsSkipAll() { return skipAll_ != 0; }

private:
    enum class Read { Record, NoRecord, End };

    // A unit of the file read on a worker: the text lines that start in
    // the bytes from..to (a line starts where the run starts and after each
    // line end, a CR LF being one), read and turned into records there.
    struct TextUnit {
        enum class After { More, FileEnd, OneThread };
        std::int64_t from = 0, to = 0;
        After after = After::More;    // what follows the bytes
        // The text: text[first..length) holds the lines, text[0] lies at
        // offset of the file.
        std::vector<char> text;
        std::size_t first = 0, length = 0;
        std::int64_t offset = 0;
        std::int64_t endOffset = -1;  // just past the lines; -1 when no line starts in the bytes
        bool failed = false;          // the file could not be read: this thread reads on from here
        std::int64_t longLineAt = -1; // where a line left to this thread starts, after the text
        // Per text line that is not blank or a comment: where it starts (its
        // first byte that is not white space), where the next line starts,
        // and what it holds; a line left to this thread ends the list.
        struct Entry {
            enum Kind : char { Record, Header, ShortRow, BadValue, OneThread };
            std::int64_t start;
            std::int64_t next;
            Kind kind;
            float label;   // of a line header; of a record, its line label item
        };
        std::vector<Entry> entries;
        // Per record, in entry order, the BIN record as the record table
        // maps it (the distance left to this thread).
        std::vector<float> records;
        std::vector<float> row;       // the items of the record being read
    };
    enum class WorkersEnd { FileEnd, OneRecord, Stopped };
    WorkersEnd ConvertOnWorkers(int threads);
    // Reads the unit's lines from the file (a worker); runStart starts a line.
    void ReadUnit(TextUnit& unit, std::int64_t runStart, std::int64_t size) const;
    void ParseUnit(TextUnit& unit) const;
    // Takes the record read into items_ into the line being written.
    void TakeRecord();
    // Takes a mapped record (its distance column is set here) into the line
    // being written.
    void TakeMapped(FloatArray& record);

    void BuildPositions();
    void BuildWeights();
    bool CheckPositions();
    void BuildColumnTable();
    void ConvertFile(const RWCString& path);
    Read ReadRecord();
    Read ReadLineHeaderRecord();
    Read ReadValues();
    // The record start's text line, for the log; the reader moves past it.
    std::string TakeRecordLine();
    void ReportSkipped(const std::string& line);
    // The BIN record's columns from the items (1..n_, item 0 is 0); the
    // distance column is left as it is.
    void MapItems(const float* item, float* out) const;
    void SetDistance(bool first, float* out);
    void StartLine();
    void FinishLine();
    void FinishLineOnWorkers();
    void TakeLabel(float value);
    void Progress(bool force);
    bool WriteOk();

    xEMDesc* desc_ = nullptr;
    xMData* bin_ = nullptr;
    std::vector<RWCString> files_;
    bool hasFiles_ = false;
    xCnvChecker* checker_ = nullptr;
    std::int32_t fileType_ = 0;
    RWCString fileTypeName_ = "ASCII";
    AskBadValue ask_;
    EditText edit_;

    // Positions, weights and normalisation.
    xTRClasf counts_;
    FloatMatrix chanPos_{100, 109, 1, 1};
    FloatMatrix inPhasePos_{100, 109, 1, 1};
    FloatMatrix quadPos_{100, 109, 1, 1};
    FloatArray norm_;
    FloatMatrix weights_{101, 109, 1, 1};
    bool frequencyDomain_ = false;

    // Where each column of the record comes from.
    struct ChannelColumn {
        std::int32_t item;
        std::int32_t column;
        float factor;
    };
    std::vector<ChannelColumn> channels_;
    std::vector<std::int32_t> userItems_;   // item positions, in column order
    std::int32_t userFirst_ = 0;
    std::int32_t angleItems_[6] = {};       // receiver pitch, yaw, roll, transmitter pitch, yaw, roll
    std::int32_t angleFirst_ = 0;
    std::int32_t n_ = 0;                    // items per record
    std::int32_t recordLength_ = 0;         // columns of a BIN record
    std::int32_t labelPos_ = 0, fidPos_ = 0, xPos_ = 0, yPos_ = 0, zPos_ = 0, altPos_ = 0, zaslPos_ = 0;
    bool lineHeader_ = false;
    std::int32_t commentLines_ = 0;
    std::vector<char> used_;
    std::vector<float> items_;

    FloatArray out_;
    float x0_ = 0, y0_ = 0;
    std::int32_t label_ = 0;
    bool altitudeWarning_ = true;

    // The file being read.
    kst::cnv::CnvTextReader reader_;
    RWCString fileName_;
    std::int64_t recordStart_ = 0;
    bool firstRecordOfFile_ = true;
    bool singleLineRecords_ = false;

    // The line being written.
    // A few line objects serve every line of the run in turn (the one being
    // written, and while workers read, the ones before it until their rows
    // and header are written), so their page buffers are made once rather
    // than allocated and zeroed again for each line. The next line takes an
    // object whose writes are done; while there is none, another object is
    // made, up to kMostLineObjects, so that this thread rarely waits for the
    // writer. (Few: each new object's page is memory touched afresh, which
    // costs more than the short waits further objects would save.)
    class CnvLine;
    static constexpr int kMostLineObjects = 6;
    std::unique_ptr<CnvLine> lines_[kMostLineObjects];
    int lineObjects_ = 0;
    int lineObject_ = 0;
    CnvLine* line_ = nullptr;
    void TakeNextLineObject();
    // While workers read, the BIN's writes (line headers, full pages, a
    // line's last page) go to a writer thread in the order this thread
    // makes them, so this thread goes on taking records meanwhile; the
    // next line starts where the last one's rows end.
    class LineWriter;
    std::unique_ptr<LineWriter> writer_;
    std::int64_t nextLineAt_ = -1;
    void EndWriter();
    bool lineOpen_ = false;
    std::int32_t lineRecords_ = 0;
    float firstFid_ = 0, prevFid_ = 0;
    bool fidsRise_ = true, fidsFall_ = true;

    // Progress.
    int shift_ = 0;
    std::int64_t consumed_ = 0;      // bytes of earlier files
    std::int64_t unitsSent_ = 0;
    std::int32_t sincePump_ = 0;
    std::int64_t deliveredAt_ = -1;  // while workers read ahead: the end of the last record taken

    std::vector<TextUnit> units_;

    // While workers read, the records taken are folded into the line's
    // statistics in record order off this thread: each record is queued
    // where it lies in its line's page, and a worker folds what is queued
    // before it reads a unit, unless another worker is folding; this
    // thread folds the rest before a line's full page is written over or
    // its rows are reversed, when too many lines wait, and when the
    // workers' run ends. A line waiting for its statistics keeps its line
    // object, so its page stays as it is until then. The queue has its own
    // lock, held only to add to it or empty it, so this thread never waits
    // while a worker folds; one folder at a time (foldMutex_) empties it
    // and folds in queue order.
    struct FoldRun {
        xMLine* line;
        const float* first;
        std::int32_t count;
    };
    void QueueFold(const float* record);
    void PushFold();
    void FoldQueued();   // foldMutex_ held
    // Folds every record taken so far (this thread), before a line's page
    // is written over.
    void FoldAll();
    void DrainFolds();
    // A line that ended while workers read has its rows written at once;
    // its header (with its statistics) is written, and it is folded into
    // the BIN's statistics, in line order once its records are folded:
    // when this thread finds them folded at the start of a unit, else when
    // more than `keep` lines wait or the workers' run ends (wait: this
    // thread folds what is left).
    void FinishPendingLines(bool wait, int keep);
    struct PendingLine {
        CnvLine* line;
        std::int64_t runs;   // runs pushed up to the line's last
    };
    // Lines that wait, the oldest first: at most kMostPending, so there is
    // always a line object that is none of them to take next.
    static constexpr int kMostPending = 3;
    PendingLine pending_[kMostPending] = {};
    int pendingCount_ = 0;
    bool IsPending(const CnvLine* line) const;
    bool folding_ = false;
    FoldRun foldRun_{nullptr, nullptr, 0};
    std::vector<FoldRun> folds_;      // queued (queueMutex_)
    std::vector<FoldRun> foldBatch_;    // being folded (foldMutex_)
    std::int64_t pushedRuns_ = 0;     // this thread's count of runs queued
    std::atomic<std::int64_t> foldedRuns_{0};   // runs folded, in queue order
    std::mutex queueMutex_;
    std::mutex foldMutex_;

    bool initialized_ = false;
    bool complete_ = false;
    bool writeFailed_ = false;
    RWCString initError_;

    static short skipAll_;
    static short floatLabelWarned_;
};
