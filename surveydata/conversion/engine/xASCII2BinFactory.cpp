#include "surveydata/conversion/engine/xASCII2BinFactory.h"

#include "core/xEventPump.h"
#include "core/xReport.h"
#include "core/xWorkerPool.h"
#include "rw/collstr.h"
#include "rw/filepath.h"
#include "surveydata/conversion/engine/CnvNumber.h"
#include "surveydata/BinaryIO.h"
#include "surveydata/conversion/engine/xCnvChecker.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <ostream>
#include <thread>

short xASCII2BinFactory::skipAll_ = 0;
short xASCII2BinFactory::floatLabelWarned_ = 0;

namespace {
// Records between progress steps and event pumps.
constexpr std::int32_t kRecordsPerPump = 2048;
constexpr float kMissing = -32767.0f;

float CellOr0(const FloatMatrix& m, std::int32_t r, std::int32_t c) {
    if (r < m.GetRowFirst() || r > m.GetRowLast() || c < m.GetColFirst() || c > m.GetColLast()) return 0.0f;
    return const_cast<FloatMatrix&>(m)(r, c);
}

std::int32_t Position(float v) { return static_cast<std::int32_t>(std::lround(v)); }

RWCString NamePart(const RWCString& path) {
    std::string s = path.data();
    auto slash = s.find_last_of("/\\");
    return RWCString(slash == std::string::npos ? s : s.substr(slash + 1));
}

bool IsLineWord(const char* b, const char* e) {
    if (e - b != 4) return false;
    const char* w = "LINE";
    for (int i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(b[i])) != w[i]) return false;
    return true;
}
} // namespace

// The writer thread of the BIN while workers read: it makes the writes
// handed to it, in the order they were handed, and is the only thread that
// touches the BIN's stream meanwhile. A write's bytes are either its own
// or the page of a line object that is not written into again until the
// write is done (WaitFor).
class xASCII2BinFactory::LineWriter {
public:
    explicit LineWriter(xDoc* doc) : doc_(doc), thread_([this] { Run(); }) {}
    ~LineWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            end_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // A buffer for a write's own bytes (one of those written before, when
    // there is one).
    std::vector<char> TakeBuffer() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.empty()) return {};
        std::vector<char> b = std::move(spare_.back());
        spare_.pop_back();
        return b;
    }
    // Writes n bytes at `at` (bytes: its own; else data, left as it is
    // until the write is done); clearFirst clears the stream's state first,
    // as the start of a line does; flush flushes the stream after it.
    // Answers the write's number. While the bytes of its own that writes
    // wait with come to kMostOwnedBytes, a write with bytes of its own waits
    // for some to be done, so the pages copied for it stay few when the
    // file is slower than the reading. (A write of a line's page in memory
    // copies nothing; the line objects bound those.)
    std::int64_t Post(std::int64_t at, std::vector<char> bytes, const char* data, std::size_t n, bool clearFirst,
                      bool flush) {
        std::int64_t number;
        const std::size_t owned = bytes.size();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_cv_.wait(lock, [&] {
                return owned == 0 || ownedWaiting_ == 0 || ownedWaiting_ + owned <= kMostOwnedBytes;
            });
            ownedWaiting_ += owned;
            jobs_.push_back(Job{at, std::move(bytes), data, n, clearFirst, flush});
            number = ++posted_;
        }
        wake_.notify_one();
        return number;
    }
    // Whether the write numbered `number` (and every one before it) is done.
    bool IsDone(std::int64_t number) {
        std::lock_guard<std::mutex> lock(mutex_);
        return done_ >= number;
    }
    // Returns once the write numbered `number` (and every one before it) is done.
    void WaitFor(std::int64_t number) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_cv_.wait(lock, [&] { return done_ >= number; });
    }
    void Drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_cv_.wait(lock, [&] { return done_ >= posted_; });
    }

private:
    static constexpr std::size_t kMostOwnedBytes = std::size_t{8} << 20;
    struct Job {
        std::int64_t at;
        std::vector<char> own;
        const char* data;
        std::size_t n;
        bool clearFirst, flush;
    };
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return end_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            // As a line writes its header and pages: nothing while the
            // stream has failed.
            if (job.clearFirst) doc_->ClearState();
            if (doc_->CanWrite()) {
                doc_->ClearState();
                doc_->SeekP(static_cast<long>(job.at));
                doc_->WriteBytes(job.own.empty() ? job.data : job.own.data(), job.own.empty() ? job.n : job.own.size());
                if (job.flush) doc_->Flush();
            }
            const std::size_t owned = job.own.size();
            job.own.clear();
            lock.lock();
            ownedWaiting_ -= owned;
            if (job.own.capacity() > 0 && spare_.size() < 8) spare_.push_back(std::move(job.own));
            ++done_;
            done_cv_.notify_all();
        }
    }

    xDoc* const doc_;
    std::mutex mutex_;
    std::condition_variable wake_, done_cv_;
    std::deque<Job> jobs_;
    std::vector<std::vector<char>> spare_;
    std::int64_t posted_ = 0, done_ = 0;
    std::size_t ownedWaiting_ = 0;   // bytes of their own that writes not done hold
    bool end_ = false;
    std::thread thread_;
};

// A line of the BIN whose writes, while a writer is set, go to the writer
// as the bytes the line itself would write at that moment: its header, and
// each full page when a record is appended past it (a copy, since the page
// goes on in memory); PostPage hands over the page in memory as it stands.
// While workers read, the records are folded from the line's page, so a
// full page is written over only once its rows are folded.
class xASCII2BinFactory::CnvLine final : public xMLine {
public:
    CnvLine(xMData* bin, xASCII2BinFactory* owner) : xMLine(bin), owner_(owner) {}

    // Each writer numbers its writes from 1.
    void SetWriter(LineWriter* writer) {
        writer_ = writer;
        lastWrite_ = 0;
    }
    // The number of this line's last write handed to the writer.
    std::int64_t LastWrite() const { return lastWrite_; }
    // Where the line's rows end in the file.
    std::int64_t End() const { return RowPosition(totalRows_); }

    void Write() override {
        if (!writer_) {
            xMLine::Write();
            return;
        }
        // The bytes xMLine::Write writes: the matrix header, then the line
        // number, the block and the statistics.
        kst::bin::BinWriter w;
        for (std::int32_t v : {fileFirstRow_, fileLastRow_, firstCol_, lastCol_}) w.I32(v);
        w.I32(lineNumber_);
        w.Bytes(block_, kBlockSize);
        for (const FloatArray* a : {&min_, &max_, &mean_}) {
            if (a == &mean_ && !StoresMean()) break;
            w.I32(a->GetFirst());
            w.I32(a->GetLast());
            w.Floats(a->GetData(), static_cast<std::size_t>(a->GetLength()));
        }
        std::vector<char> bytes = writer_->TakeBuffer();
        bytes.assign(w.Data().begin(), w.Data().end());
        lastWrite_ = writer_->Post(fileOffset_, std::move(bytes), nullptr, 0, startsLine_, !startsLine_);
        startsLine_ = false;
    }
    // Starts the line at `at`, as Create does; its header goes to the
    // writer, after the stream's state is cleared, as the seek to the
    // file's end that places a line clears it.
    void CreateAt(std::int64_t at, int cols) {
        startsLine_ = true;
        Create(at, cols, 0, 0);
        startsLine_ = false;
    }

    void AppendRow(const FloatArray* row) override {
        const bool full = !(firstRow_ + pageSize_ - 1 > fileLastRow_);
        if (full && owner_->folding_) owner_->FoldAll();
        if (!writer_ || !full) {
            FloatFMatrix::AppendRow(row);
            return;
        }
        // The page is full: written as the base writes it before it goes on.
        const std::size_t n = sizeof(float) * static_cast<std::size_t>(nelements_);
        std::vector<char> bytes = writer_->TakeBuffer();
        bytes.assign(reinterpret_cast<const char*>(data_), reinterpret_cast<const char*>(data_) + n);
        lastWrite_ = writer_->Post(RowPosition(firstRow_), std::move(bytes), nullptr, 0, false, false);
        // The base goes on without its own write (no document), and the
        // page count is counted as it counts it with one.
        xDoc* const doc = doc_;
        doc_ = nullptr;
        FloatFMatrix::AppendRow(row);
        doc_ = doc;
        pageCount_ = CountPages();
    }

    // The last row appended, in the page.
    const float* LastRow() const { return data_ + std::ptrdiff_t(fileLastRow_ - firstRow_) * ncols_; }

    // The page in memory, as WritePage writes it; the line is not written
    // into again until the writer has written it.
    void PostPage() {
        lastWrite_ = writer_->Post(RowPosition(firstRow_), {}, reinterpret_cast<const char*>(data_),
                                   sizeof(float) * static_cast<std::size_t>(nelements_), false, false);
    }

private:
    xASCII2BinFactory* const owner_;
    LineWriter* writer_ = nullptr;
    std::int64_t lastWrite_ = 0;
    bool startsLine_ = false;
};

xASCII2BinFactory::xASCII2BinFactory() : norm_(101, 109), out_(0, -1) { norm_.Fill(1.0f); }

xASCII2BinFactory::xASCII2BinFactory(CBoss* owner) : xPrsFactory(owner), norm_(101, 109), out_(0, -1) {
    norm_.Fill(1.0f);
}

xASCII2BinFactory::xASCII2BinFactory(const xASCII2BinFactory& other)
    : xPrsFactory(other), norm_(101, 109), out_(0, -1) {
    norm_.Fill(1.0f);
    *this = other;
}

xASCII2BinFactory::~xASCII2BinFactory() = default;

xPrsFactory& xASCII2BinFactory::operator=(const xPrsFactory& other) {
    xPrsFactory::operator=(other);
    if (auto* o = dynamic_cast<const xASCII2BinFactory*>(&other)) {
        files_ = o->files_;
        hasFiles_ = o->hasFiles_;
        bin_ = o->bin_;
        checker_ = nullptr;
        x0_ = y0_ = 0;
        altitudeWarning_ = true;
        ask_ = o->ask_;
        edit_ = o->edit_;
        desc_ = nullptr;
        SetDescriptor(o->desc_);
    }
    return *this;
}

xASCII2BinFactory& xASCII2BinFactory::operator=(const xASCII2BinFactory& other) {
    if (this != &other) operator=(static_cast<const xPrsFactory&>(other));
    return *this;
}

int xASCII2BinFactory::ProgressShift(std::int64_t totalBytes) {
    int shift = 0;
    while ((totalBytes >> shift) > INT32_MAX) ++shift;
    return shift;
}

void xASCII2BinFactory::SetDescriptor(xEMDesc* desc) {
    if (!desc) return;
    desc_ = desc;
    BuildPositions();
    BuildWeights();
}

// --- set-up ------------------------------------------------------------------

void xASCII2BinFactory::BuildPositions() {
    frequencyDomain_ = desc_->IsFrequencyDomain();
    counts_ = desc_->GetChannelCounts();
    std::int32_t largest = 1;
    for (std::int32_t c = 101; c <= 109; ++c) largest = std::max(largest, counts_.Entry(c));
    const xEMFDesc& f = desc_->GetFormat();
    if (frequencyDomain_) {
        const std::int32_t half = std::max(1, largest / 2);
        inPhasePos_.ResizeBounds(100, 109, 1, half);
        quadPos_.ResizeBounds(100, 109, 1, half);
        inPhasePos_.Fill(0.0f);
        quadPos_.Fill(0.0f);
        for (std::int32_t r = 101; r <= 109; ++r)
            for (std::int32_t k = 1; k <= half; ++k) {
                float ip = CellOr0(f.GetInPhasePositions(), r, k);
                float qu = CellOr0(f.GetQuadraturePositions(), r, k);
                if (ip != 0.0f && qu != 0.0f) {
                    inPhasePos_(r, k) = ip;
                    quadPos_(r, k) = qu;
                }
            }
    } else {
        chanPos_.ResizeBounds(100, 109, 1, largest);
        chanPos_.Fill(0.0f);
        for (std::int32_t r = 101; r <= 109; ++r)
            for (std::int32_t k = 1; k <= largest; ++k) chanPos_(r, k) = CellOr0(f.GetChannelPositions(), r, k);
    }
}

void xASCII2BinFactory::BuildWeights() {
    std::int32_t largest = 1;
    for (std::int32_t c = 101; c <= 109; ++c) largest = std::max(largest, counts_.Entry(c));
    weights_.ResizeBounds(101, 109, 1, largest);
    weights_.Fill(1.0f);
    for (std::int32_t c = 101; c <= 109; ++c) {
        FloatArray w;
        if (!desc_->GetWindowWeights(w, c) || w.GetLength() < 1) continue;
        for (std::int32_t k = 1; k <= largest && k <= w.GetLength(); ++k) weights_(c, k) = w(w.GetFirst() + k - 1);
    }
}

bool xASCII2BinFactory::CheckPositions() {
    const xEMFDesc& f = desc_->GetFormat();
    n_ = f.GetItemsPerRecord();
    if (n_ < 1) {
        initError_ = kst::Format(": %d items per record", n_).c_str();
        return false;
    }
    struct Required {
        xEMFDesc::Item item;
        bool needed;
    } required[] = {{xEMFDesc::kFID, true}, {xEMFDesc::kEast, true}, {xEMFDesc::kNorth, true},
                    {xEMFDesc::kLine, !f.IsGeosoft()}};
    for (const Required& r : required) {
        const std::int32_t p = f.GetPosition(r.item);
        if (r.needed && (p < 1 || p > n_)) {
            initError_ = kst::Format(": %s at position %d", xEMFDesc::StandardLabel(r.item), p).c_str();
            return false;
        }
    }
    RWCString label;
    std::int32_t position = 0;
    if (f.FindPositionOutOfRange(label, position)) {
        initError_ = kst::Format(": %s at position %d", label.data(), position).c_str();
        return false;
    }
    // Positions of the tables the factory reads (the data format checks
    // those of its current mode only).
    for (const FloatMatrix* m : {&chanPos_, &inPhasePos_, &quadPos_})
        for (std::int32_t r = 101; r <= 109; ++r)
            for (std::int32_t k = m->GetColFirst(); k <= m->GetColLast() && m->GetNRows() > 0; ++k) {
                const std::int32_t p = Position(CellOr0(*m, r, k));
                if (p < 0 || p > n_) {
                    initError_ = kst::Format(": %s channel %d at position %d", xTRClasf::ComponentName(r).data(), int(k), int(p))
                                     .c_str();
                    return false;
                }
            }
    return true;
}

bool xASCII2BinFactory::Initialize() {
    initialized_ = false;
    initError_ = "";
    if (!desc_ || !bin_ || !hasFiles_) return false;
    if (!CheckPositions()) return false;
    const xEMFDesc& f = desc_->GetFormat();
    xTRClasf components = desc_->GetComponents();
    RWOrdered user;
    desc_->GetDefinedItemPositions(user);
    userItems_.clear();
    for (std::size_t i = 0; i < user.entries(); ++i)
        userItems_.push_back(static_cast<RWCollectableInt*>(user[i])->value());
    user.clearAndDestroy();

    // Channels only for the components the data format holds.
    LongArray counts(100, 109);
    counts.Fill(0);
    for (std::int32_t c = 101; c <= 109; ++c)
        if (components.IsSet(c)) counts(c) = counts_.Entry(c);
    bin_->DefineLayout(counts, components, static_cast<std::int32_t>(userItems_.size()));
    bin_->WriteHeader();

    // Normalisation by the primary field of each component's transmitter.
    norm_.Fill(1.0f);
    if (desc_->GetHeader().IsNormalizedByComponent()) {
        for (std::int32_t c = 101; c <= 109; ++c) {
            if (!components.IsSet(c)) continue;
            const float h = desc_->GetHorizontalSeparation(c);
            const float v = desc_->GetVerticalSeparation(c);
            FloatArray p(1, 3);
            if (!desc_->PrimaryField(c, h, 0.0f, v, p)) continue;
            const float len = std::sqrt(p(1) * p(1) + p(2) * p(2) + p(3) * p(3));
            if (len != 0.0f) norm_(c) = std::fabs(p(xTRClasf::TxOrientation(c)) / len);
        }
    }

    labelPos_ = f.GetPosition(xEMFDesc::kLine);
    fidPos_ = f.GetPosition(xEMFDesc::kFID);
    xPos_ = f.GetPosition(xEMFDesc::kEast);
    yPos_ = f.GetPosition(xEMFDesc::kNorth);
    zPos_ = f.GetPosition(xEMFDesc::kZTopo);
    altPos_ = f.GetPosition(xEMFDesc::kAltitude);
    zaslPos_ = desc_->GetZASLPosition();
    angleItems_[0] = f.GetPosition(xEMFDesc::kRxPitch);
    angleItems_[1] = f.GetPosition(xEMFDesc::kRxYaw);
    angleItems_[2] = f.GetPosition(xEMFDesc::kRxRoll);
    angleItems_[3] = f.GetPosition(xEMFDesc::kTxPitch);
    angleItems_[4] = f.GetPosition(xEMFDesc::kTxYaw);
    angleItems_[5] = f.GetPosition(xEMFDesc::kTxRoll);
    lineHeader_ = f.IsGeosoft();
    commentLines_ = f.GetCommentLines();

    used_.assign(static_cast<std::size_t>(n_) + 1, 0);
    const RWOrdered& positions = f.GetItemPositions();
    for (std::size_t i = 0; i < positions.entries(); ++i) {
        const std::int32_t p = static_cast<const RWCollectableInt*>(positions[i])->value();
        if (p >= 1 && p <= n_) used_[static_cast<std::size_t>(p)] = 1;
    }
    items_.assign(static_cast<std::size_t>(n_) + 1, 0.0f);

    BuildColumnTable();
    const std::int32_t length = bin_->xMFile::GetRecordLength();
    if (length < 6) return false;
    out_.ResizeBounds(0, length - 1);
    out_.Fill(0.0f);
    recordLength_ = length;
    // The units' records hold zeros where no item is mapped: made anew for
    // this layout.
    units_.clear();
    initialized_ = true;
    return true;
}

void xASCII2BinFactory::BuildColumnTable() {
    channels_.clear();
    for (std::int32_t c = 101; c <= 109; ++c) {
        if (!bin_->HasComponent(c)) continue;
        const std::int32_t first = bin_->GetFirstChannel(c);
        const std::int32_t count = bin_->GetNumberOfChannels(c);
        if (frequencyDomain_) {
            const std::int32_t m = count / 2;
            for (std::int32_t k = 1; k <= m; ++k) {
                const float factor = norm_(c) * CellOr0(weights_, c, k);
                channels_.push_back({Position(CellOr0(inPhasePos_, c, k)), first + k - 1, factor});
                channels_.push_back({Position(CellOr0(quadPos_, c, k)), first + m + k - 1, factor});
            }
        } else {
            for (std::int32_t k = 1; k <= count; ++k)
                channels_.push_back({Position(CellOr0(chanPos_, c, k)), first + k - 1,
                                     norm_(c) * CellOr0(weights_, c, k)});
        }
    }
    userFirst_ = bin_->GetNumberOfColumns();
    angleFirst_ = bin_->GetRecordLength();
}

// --- the run -----------------------------------------------------------------

void xASCII2BinFactory::ConvertFiles() {
    complete_ = false;
    writeFailed_ = false;
    if (!Initialize()) {
        kst::ReportError("xASCII2BinFactory is not initialized properly%s", initError_.data());
        return;
    }
    skipAll_ = 0;
    floatLabelWarned_ = 0;
    // The line objects are made for this run's BIN layout.
    for (auto& line : lines_) line.reset();
    lineObjects_ = 0;
    lineObject_ = 0;
    line_ = nullptr;
    pendingCount_ = 0;
    lineOpen_ = false;
    consumed_ = 0;
    unitsSent_ = 0;
    sincePump_ = 0;
    for (const RWCString& path : files_) {
        if (IsSet(Stop)) break;
        ConvertFile(path);
        if (!WriteOk()) break;
    }
    if (!WriteOk()) return;
    bin_->WriteHeader();
    bin_->Flush();
    if (!WriteOk()) return;
    complete_ = !IsSet(Stop);
}

bool xASCII2BinFactory::WriteOk() {
    if (writeFailed_) return false;
    std::ostream* os = bin_->GetStream();
    if (os && os->good()) return true;
    writeFailed_ = true;
    SetState(Stop);
    kst::ReportError("xASCII2BinFactory: Error writing file <%s>", bin_->GetFileName().data());
    return false;
}

void xASCII2BinFactory::ConvertFile(const RWCString& path) {
    fileName_ = NamePart(path);
    if (!reader_.Open(kst::ResolvePath(path.data()))) {
        kst::ReportError("xFileConverter: Error opening ASCII file <%s>", fileName_.data());
        return;
    }
    RWCString message;
    if (fileType_ == 0) {
        std::string first;
        switch (reader_.ReadLine(first)) {
        case kst::cnv::CnvTextReader::LineEnd::CRLF: message = "System detected DOS ASCII file format.."; break;
        case kst::cnv::CnvTextReader::LineEnd::LF: message = "System detected UNIX ASCII file format.."; break;
        case kst::cnv::CnvTextReader::LineEnd::CR: message = "System detected MAC ASCII file format.."; break;
        // A file of one line without a line end, or an empty one: its records
        // are converted all the same.
        case kst::cnv::CnvTextReader::LineEnd::None: message = "System detected UNKOWN ASCII file format.."; break;
        }
        reader_.Seek(0);
    } else {
        message = "System detected " + fileTypeName_ + " file format..";
    }
    NotifyMessage(message);
    for (std::int32_t k = 0; k < commentLines_ && !reader_.AtEnd(); ++k) reader_.SkipLine();

    firstRecordOfFile_ = true;
    singleLineRecords_ = false;
    const int threads = kst::WorkerThreads();
    while (!IsSet(Stop)) {
        if (singleLineRecords_) {
            const WorkersEnd end = ConvertOnWorkers(threads);
            if (end != WorkersEnd::OneRecord) break;
        }
        Read r = ReadRecord();
        if (r == Read::End) break;
        if (r == Read::NoRecord) {
            FinishLine();
            continue;
        }
        TakeRecord();
        if (!reader_.Good()) break;
    }
    if (IsSet(Stop))
        lineOpen_ = false;   // the run ends here; its line is not counted
    else
        FinishLine();
    Progress(true);
    consumed_ += reader_.Size();
    reader_.Close();
}

void xASCII2BinFactory::TakeRecord() {
    MapItems(items_.data(), out_.GetData());
    TakeMapped(out_);
}

void xASCII2BinFactory::TakeMapped(FloatArray& record) {
    if (altPos_ <= 0 && altitudeWarning_) {
        kst::ReportWarning("%s", "Flight altitude has not been defined in the system descriptor.");
        altitudeWarning_ = false;
    }
    const bool first = !lineOpen_ || line_->GetLineNumber() != label_;
    if (first) {
        FinishLine();
        StartLine();
    }
    float* const out = record.GetData();
    SetDistance(first, out);
    const float fid = out[0];
    if (lineRecords_ > 0) {
        if (fid < prevFid_) fidsRise_ = false;
        if (fid > prevFid_) fidsFall_ = false;
    } else {
        firstFid_ = fid;
    }
    prevFid_ = fid;
    if (checker_) {
        checker_->CheckRecord(record);
        if (checker_->IsQuitRequested()) SetState(Stop);
    }
    if (folding_) {
        // Folded later from where it lies in the line's page.
        line_->AppendRow(&record);
        QueueFold(line_->LastRow());
    } else {
        line_->UpdateRanges(record);
        line_->AppendRow(&record);
    }
    ++lineRecords_;
    Progress(false);
}

namespace {
// A unit holds the text lines that start in this many bytes of the file.
// The first units of a run are smaller, each twice the one before, so the
// workers start at once and a run that soon ends for a line left to this
// thread has read little ahead.
constexpr std::int64_t kUnitBytes = 512 * 1024;
constexpr std::int64_t kFirstUnitBytes = 4 * 1024;
// A line that runs on further than this past its unit is left to this
// thread (bounds what a unit holds).
constexpr std::int64_t kLongLine = 256 * 1024;
// Units under way a worker.
constexpr int kUnitsAhead = 2;

bool IsBlank(char c) { return kst::cnv::CnvTextReader::IsBlank(static_cast<unsigned char>(c)); }
bool IsLineEnd(char c) { return kst::cnv::CnvTextReader::IsLineEnd(c); }
// Whether a line starts at b[i], given the byte before it: after a LF, and
// after a CR that no LF follows.
bool LineStartsAt(const char* b, std::size_t i) { return b[i - 1] == '\n' || (b[i - 1] == '\r' && b[i] != '\n'); }
} // namespace

xASCII2BinFactory::WorkersEnd xASCII2BinFactory::ConvertOnWorkers(int threads) {
    const int ahead = kUnitsAhead * threads;
    if (units_.size() < static_cast<std::size_t>(ahead)) units_.resize(static_cast<std::size_t>(ahead));
    auto unit = [&](std::int64_t u) -> TextUnit& { return units_[static_cast<std::size_t>(u % ahead)]; };
    const std::int64_t runStart = reader_.Tell();
    const std::int64_t size = reader_.Size();
    std::int64_t resume = runStart;
    WorkersEnd end = WorkersEnd::OneRecord;

    // This thread only cuts the file into byte ranges; a unit after the one
    // that reaches the file's end is empty (and never delivered).
    std::int64_t next = runStart;
    std::int64_t unitBytes = kFirstUnitBytes;
    bool rangesEnded = false;
    auto prepare = [&](std::int64_t u) {
        TextUnit& t = unit(u);
        t.from = t.to = next;
        t.after = TextUnit::After::OneThread;
        if (rangesEnded) return;
        t.to = std::min(size, next + unitBytes);
        t.after = t.to >= size ? TextUnit::After::FileEnd : TextUnit::After::More;
        rangesEnded = t.after != TextUnit::After::More;
        next = t.to;
        unitBytes = std::min(2 * unitBytes, kUnitBytes);
    };
    auto compute = [&](std::int64_t u, int) {
        TextUnit& t = unit(u);
        ReadUnit(t, runStart, size);
        // What is queued is folded by one worker at a time, the others
        // going on without waiting.
        if (foldMutex_.try_lock()) {
            FoldQueued();
            foldMutex_.unlock();
        }
        if (!t.failed) ParseUnit(t);
    };
    // The lines in file order, each taken as this thread takes what it reads.
    int headers = 0;
    auto deliverUnit = [&](std::int64_t u) {
        using Entry = TextUnit::Entry;
        TextUnit& t = unit(u);
        if (t.failed) {
            end = WorkersEnd::OneRecord;   // read on here: the read error is met as one thread meets it
            return false;
        }
        float* record = t.records.data();
        const std::size_t length = static_cast<std::size_t>(recordLength_);
        for (const Entry& e : t.entries) {
            switch (e.kind) {
            case Entry::Header:
                TakeLabel(e.label);
                if (++headers >= 10) {
                    headers = 0;
                    FinishLine();
                }
                continue;
            case Entry::BadValue:
                if (!skipAll_) break;   // the user is asked
                [[fallthrough]];
            case Entry::ShortRow: {
                const char* line = t.text.data() + (e.start - t.offset);
                const char* const textEnd = t.text.data() + t.length;
                const char* lineEnd = line;
                while (lineEnd < textEnd && !IsLineEnd(*lineEnd)) ++lineEnd;
                ReportSkipped(std::string(line, lineEnd));
                continue;
            }
            case Entry::Record: {
                // Taken where the worker mapped it (the distance is set there).
                FloatArray view(record, 0, recordLength_ - 1);
                record += length;
                headers = 0;
                if (!lineHeader_) TakeLabel(e.label);
                deliveredAt_ = e.next;
                TakeMapped(view);
                if (IsSet(Stop)) {
                    resume = e.next;
                    end = WorkersEnd::Stopped;
                    return false;
                }
                continue;
            }
            case Entry::OneThread: break;
            }
            resume = e.start;
            end = WorkersEnd::OneRecord;
            return false;
        }
        // A unit where no line starts lies inside a line of an earlier unit.
        if (t.endOffset >= 0) resume = t.endOffset;
        if (t.after == TextUnit::After::More) return true;
        end = t.after == TextUnit::After::FileEnd ? WorkersEnd::FileEnd : WorkersEnd::OneRecord;
        return false;
    };
    auto deliver = [&](std::int64_t u) {
        FinishPendingLines(false, 0);
        const bool go = deliverUnit(u);
        PushFold();
        return go;
    };
    // One thread reads, computes and writes in turn, with no writer.
    if (threads > 1) writer_ = std::make_unique<LineWriter>(bin_);
    for (auto& line : lines_)
        if (line) line->SetWriter(writer_.get());
    nextLineAt_ = -1;
    folding_ = true;
    folds_.reserve(static_cast<std::size_t>(ahead) + 2);
    foldBatch_.reserve(static_cast<std::size_t>(ahead) + 2);
    pushedRuns_ = 0;
    foldedRuns_.store(0, std::memory_order_relaxed);
    try {
        kst::RunOrdered(INT64_MAX, threads, ahead, prepare, compute, deliver);
    } catch (...) {
        folding_ = false;
        folds_.clear();
        foldRun_.count = 0;
        pendingCount_ = 0;
        deliveredAt_ = -1;
        EndWriter();
        throw;
    }
    // The workers have ended: what they left is folded here.
    DrainFolds();
    FinishPendingLines(true, 0);
    // What is handed to the writer is written before this thread writes again.
    EndWriter();
    folding_ = false;
    deliveredAt_ = -1;
    reader_.Seek(resume);
    return end;
}

void xASCII2BinFactory::EndWriter() {
    writer_.reset();
    for (auto& line : lines_)
        if (line) line->SetWriter(nullptr);
    nextLineAt_ = -1;
}

void xASCII2BinFactory::QueueFold(const float* record) {
    if (foldRun_.count > 0 && foldRun_.line == line_ &&
        foldRun_.first + static_cast<std::ptrdiff_t>(foldRun_.count) * recordLength_ == record) {
        ++foldRun_.count;
        return;
    }
    PushFold();
    foldRun_ = {line_, record, 1};
}

void xASCII2BinFactory::PushFold() {
    if (foldRun_.count == 0) return;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        folds_.push_back(foldRun_);
    }
    ++pushedRuns_;
    foldRun_.count = 0;
}

void xASCII2BinFactory::FoldAll() {
    PushFold();
    if (foldedRuns_.load(std::memory_order_acquire) >= pushedRuns_) return;
    std::lock_guard<std::mutex> lock(foldMutex_);
    FoldQueued();
}

void xASCII2BinFactory::FoldQueued() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        foldBatch_.swap(folds_);
    }
    for (const FoldRun& r : foldBatch_) {
        const float* p = r.first;
        for (std::int32_t i = 0; i < r.count; ++i, p += recordLength_) {
            const FloatArray record(const_cast<float*>(p), 0, recordLength_ - 1);
            r.line->UpdateRanges(record);
        }
    }
    // Published after the statistics, for FinishPendingLines' look.
    foldedRuns_.fetch_add(static_cast<std::int64_t>(foldBatch_.size()), std::memory_order_release);
    foldBatch_.clear();
}

void xASCII2BinFactory::FinishPendingLines(bool wait, int keep) {
    while (pendingCount_ > 0) {
        const PendingLine oldest = pending_[0];
        if (foldedRuns_.load(std::memory_order_acquire) < oldest.runs) {
            if (!wait || pendingCount_ <= keep) return;   // looked at again at the next unit
            std::lock_guard<std::mutex> lock(foldMutex_);
            FoldQueued();
        }
        std::copy(pending_ + 1, pending_ + pendingCount_, pending_);
        --pendingCount_;
        oldest.line->WriteHeader();   // to the writer, which flushes after it
        if (!writer_)
            if (xDoc* doc = oldest.line->GetDocument()) doc->Flush();
        bin_->UpdateRanges(*oldest.line);
    }
}

void xASCII2BinFactory::DrainFolds() {
    PushFold();
    std::lock_guard<std::mutex> lock(foldMutex_);
    FoldQueued();
}

void xASCII2BinFactory::ReadUnit(TextUnit& t, std::int64_t runStart, std::int64_t size) const {
    t.entries.clear();
    t.failed = false;
    t.first = t.length = 0;
    t.longLineAt = -1;
    t.offset = t.from;
    t.endOffset = t.after == TextUnit::After::FileEnd ? size : -1;
    if (t.from >= t.to) return;
    // The bytes of the unit, and the one before them to tell whether a line
    // starts at the first.
    const std::int64_t at = t.from > runStart ? t.from - 1 : t.from;
    auto read = [&](std::int64_t offset, std::size_t n) {
        // Into text[length..length + n), the text grown (never shrunk) as needed.
        if (t.text.size() < t.length + n) {
            t.text.reserve(std::max(t.length + n, static_cast<std::size_t>(kUnitBytes + 8192)));
            t.text.resize(t.length + n);
        }
        const std::int64_t got = reader_.ReadAt(offset, t.text.data() + t.length, n);
        if (got < 0) {
            t.failed = true;
            return std::size_t{0};
        }
        t.length += static_cast<std::size_t>(got);
        return static_cast<std::size_t>(got);
    };
    const std::size_t span = static_cast<std::size_t>(t.to - at);
    if (read(at, span) != span) {
        t.failed = true;   // the file is shorter than it was
        return;
    }
    t.offset = at;
    const char* b = t.text.data();
    std::size_t first = 0;
    if (at < t.from) {
        first = 1;
        while (first < span && !LineStartsAt(b, first)) ++first;
        if (first == span) {   // inside a line that started before
            t.length = 0;
            return;
        }
    }
    t.first = first;
    if (t.to < size) {
        // The lines run on to the first line start at or after to.
        std::size_t k = span;
        for (std::size_t chunk = 4096;;) {
            while (k < t.length && !LineStartsAt(b, k)) ++k;
            if (k < t.length) break;
            const std::int64_t past = t.offset + static_cast<std::int64_t>(t.length);
            if (past >= size) {
                k = t.length;   // the lines run to the file's end
                break;
            }
            if (past - t.to > kLongLine) {
                // The last line is left to this thread: the text ends at its start.
                k = span - 1;
                while (k > first && !LineStartsAt(b, k)) --k;
                t.longLineAt = t.offset + static_cast<std::int64_t>(k);
                break;
            }
            read(past, static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(chunk), size - past)));
            if (t.failed) return;
            b = t.text.data();
            chunk = std::min<std::size_t>(2 * chunk, kLongLine);
        }
        t.length = k;
    }
    t.endOffset = t.offset + static_cast<std::int64_t>(t.length);
}

void xASCII2BinFactory::ParseUnit(TextUnit& t) const {
    using Entry = TextUnit::Entry;
    t.entries.clear();
    const std::size_t n = static_cast<std::size_t>(n_);
    const std::size_t length = static_cast<std::size_t>(recordLength_);
    const char* const b = t.text.data();
    const char* const e = b + t.length;
    const char* p = b + t.first;
    std::size_t records = 0;
    auto toNextLine = [&] {
        while (p < e && !IsLineEnd(*p)) ++p;
        if (p < e) p += (*p == '\r' && p + 1 < e && p[1] == '\n') ? 2 : 1;
    };
    while (p < e) {
        while (p < e && IsBlank(*p)) ++p;
        if (p == e) break;
        const char* const start = p;
        Entry entry{t.offset + (start - b), 0, Entry::Record, 0.0f};
        auto add = [&](Entry::Kind kind) {
            toNextLine();
            entry.kind = kind;
            entry.next = t.offset + (p - b);
            t.entries.push_back(entry);
        };
        if (lineHeader_) {
            if (*p == '/') {   // a comment runs to the end of its line
                toNextLine();
                continue;
            }
            const char* q = p;
            while (q < e && !IsBlank(*q)) ++q;
            if (IsLineWord(p, q)) {
                // "LINE <number>" on one line; anything else is read as data
                // by this thread.
                const char* r = q;
                while (r < e && IsBlank(*r) && !IsLineEnd(*r)) ++r;
                const char* s = r;
                while (s < e && !IsBlank(*s)) ++s;
                if (r == s || !kst::cnv::ParseFloat(r, s, entry.label)) return add(Entry::OneThread);
                add(Entry::Header);
                continue;
            }
        }
        if (t.row.size() != n + 1) t.row.assign(n + 1, 0.0f);
        float* const item = t.row.data();
        Entry::Kind kind = Entry::Record;
        for (std::size_t i = 1; i <= n; ++i) {
            if (i > 1) {
                while (p < e && IsBlank(*p) && !IsLineEnd(*p)) ++p;
                if (p == e) return add(Entry::OneThread);   // the file ends inside the record
                if (IsLineEnd(*p)) {
                    kind = Entry::ShortRow;
                    break;
                }
            }
            float v = 0;
            bool number = false;
            const char* const q = kst::cnv::ParseToken(p, e, v, number);
            if (number) {
                item[i] = v;
            } else if (!used_[i]) {
                item[i] = 0.0f;
            } else {
                kind = Entry::BadValue;
                break;
            }
            p = q;
        }
        // A skipped row in a line-header file is followed by data lines only,
        // as this thread reads them.
        if (lineHeader_ && kind != Entry::Record) return add(Entry::OneThread);
        if (kind == Entry::Record) {
            // Grown with zeros: a column no item maps to stays 0.
            if (t.records.size() < (records + 1) * length) t.records.resize((records + 64) * length, 0.0f);
            MapItems(item, t.records.data() + records * length);
            if (!lineHeader_) entry.label = item[static_cast<std::size_t>(labelPos_)];
            ++records;
        }
        add(kind);
    }
    if (t.longLineAt >= 0) t.entries.push_back({t.longLineAt, 0, Entry::OneThread, 0.0f});
}

void xASCII2BinFactory::StartLine() {
    // The line object's header is written at once, as a new line object
    // writes it: line number 0 and statistics of zeros.
    if (!line_) {
        if (lineObjects_ == 0) {
            lines_[0] = std::make_unique<CnvLine>(bin_, this);
            lines_[0]->SetWriter(writer_.get());
            lineObjects_ = 1;
        }
        lineObject_ = 0;
        line_ = lines_[0].get();
    }
    // A line object whose rows or header are still being written waits.
    if (writer_) writer_->WaitFor(line_->LastWrite());
    lineOpen_ = true;
    line_->SetLineNumber(0);
    line_->SetRecordWidth(bin_->xMFile::GetRecordLength());
    line_->SetMissingValue(kMissing);
    if (writer_) {
        // After the rows of the line before, or at the file's end when no
        // line ended since the writer started (nothing is being written
        // then).
        if (nextLineAt_ < 0) {
            writer_->Drain();
            nextLineAt_ = bin_->SeekToEnd();
        }
        line_->CreateAt(nextLineAt_, bin_->xMFile::GetRecordLength());
    } else {
        line_->Create(bin_->SeekToEnd(), bin_->xMFile::GetRecordLength(), 0, 0);
    }
    line_->SetState(1);
    line_->SetLineNumber(label_);
    lineRecords_ = 0;
    fidsRise_ = fidsFall_ = true;
    RWCString lineText = kst::Format("LINE  %ld", static_cast<long>(label_)).c_str();
    NotifyItem(lineText);
    if (checker_) {
        checker_->SetLinePrefix(" in file " + fileName_ + ", " + lineText + ", FID ");
        checker_->SetFirstRecord(true);
    }
}

void xASCII2BinFactory::FinishLine() {
    if (!lineOpen_) return;
    lineOpen_ = false;
    if (folding_) {
        FinishLineOnWorkers();
        return;
    }
    line_->Flush();
    bool increasing = fidsRise_;
    // The line's first and last FID as they were appended (reading the
    // first back would load the line's first page again).
    if (line_->GetNRows() > 1 && prevFid_ < firstFid_) {
        line_->ReverseRows();
        line_->Flush();
        increasing = fidsFall_;
    }
    if (!increasing && checker_)
        checker_->Log(("\nIn file " + fileName_ + ", LINE  " + line_->GetLineNumberText() +
                       ": fiducials do not increase along the line")
                          .data());
    bin_->UpdateRanges(*line_);
}

void xASCII2BinFactory::FinishLineOnWorkers() {
    // As FinishLine, but the header waits for the line's statistics (its
    // bytes are the same whenever they are written).
    PushFold();
    bool increasing = fidsRise_;
    if (line_->GetNRows() > 1 && prevFid_ < firstFid_) {
        // Reversed here, through the file, once every write before is done
        // and its records are folded in the order they came.
        FoldAll();
        if (writer_) writer_->Drain();
        line_->WritePage();
        if (xDoc* doc = line_->GetDocument()) doc->Flush();
        line_->ReverseRows();
        line_->WritePage();
        increasing = fidsFall_;
    } else {
        if (writer_)
            line_->PostPage();
        else
            line_->WritePage();
    }
    nextLineAt_ = line_->End();
    if (!increasing && checker_)
        checker_->Log(("\nIn file " + fileName_ + ", LINE  " + line_->GetLineNumberText() +
                       ": fiducials do not increase along the line")
                          .data());
    FinishPendingLines(true, kMostPending - 1);
    pending_[pendingCount_++] = {line_, pushedRuns_};
    TakeNextLineObject();
}

bool xASCII2BinFactory::IsPending(const CnvLine* line) const {
    for (int i = 0; i < pendingCount_; ++i)
        if (pending_[i].line == line) return true;
    return false;
}

void xASCII2BinFactory::TakeNextLineObject() {
    // The objects after the one just written, the least lately used first:
    // the first whose writes are all done, else a new one, else the first
    // that waits for no fold (StartLine waits for its writes).
    int free = -1, unfinished = -1;
    for (int k = 1; k <= lineObjects_ && free < 0; ++k) {
        const int i = (lineObject_ + k) % lineObjects_;
        CnvLine* const c = lines_[i].get();
        if (c == line_ || IsPending(c)) continue;
        if (!writer_ || writer_->IsDone(c->LastWrite()))
            free = i;
        else if (unfinished < 0)
            unfinished = i;
    }
    if (free < 0 && lineObjects_ < kMostLineObjects) {
        free = lineObjects_++;
        lines_[free] = std::make_unique<CnvLine>(bin_, this);
        lines_[free]->SetWriter(writer_.get());
    }
    lineObject_ = free >= 0 ? free : unfinished;
    line_ = lines_[lineObject_].get();
}

void xASCII2BinFactory::Progress(bool force) {
    if (!force && ++sincePump_ < kRecordsPerPump) return;
    sincePump_ = 0;
    const std::int64_t at = deliveredAt_ >= 0 ? deliveredAt_ : reader_.Tell();
    const std::int64_t units = (consumed_ + at) >> shift_;
    if (units > unitsSent_) {
        std::int32_t step = static_cast<std::int32_t>(std::min<std::int64_t>(units - unitsSent_, INT32_MAX));
        unitsSent_ += step;
        NotifyStep(&step);
    }
    kst::PumpEvents();
}

// --- records -------------------------------------------------------------------

void xASCII2BinFactory::TakeLabel(float value) {
    const float clamped = std::clamp(value, -2147483520.0f, 2147483520.0f);
    const std::int32_t label = static_cast<std::int32_t>(clamped);
    if (static_cast<float>(label) != value && !floatLabelWarned_) {
        kst::ReportError("ASCII->Bin Conversion Warning: Line labels in float format is not supported. Label <%g> "
                         "will be trancated to <%ld>.",
                         static_cast<double>(value), static_cast<long>(label));
        floatLabelWarned_ = 1;
    }
    label_ = label;
}

xASCII2BinFactory::Read xASCII2BinFactory::ReadRecord() {
    if (lineHeader_) return ReadLineHeaderRecord();
    Read r = ReadValues();
    if (r == Read::Record) TakeLabel(items_[static_cast<std::size_t>(labelPos_)]);
    return r;
}

xASCII2BinFactory::Read xASCII2BinFactory::ReadLineHeaderRecord() {
    int headers = 0;
    for (;;) {
        bool lineEnd = false;
        if (reader_.PeekNonBlank(lineEnd) < 0) return Read::End;
        const std::int64_t start = reader_.Tell();
        kst::cnv::CnvTextReader::Token t;
        reader_.NextToken(t);
        if (*t.begin == '/') {   // a comment runs to the end of its line
            reader_.SkipLine();
            continue;
        }
        if (!IsLineWord(t.begin, t.end)) {
            reader_.Seek(start);
            return ReadValues();
        }
        kst::cnv::CnvTextReader::Token number;
        float value = 0;
        if (!reader_.NextToken(number) || number.afterLineEnd || !kst::cnv::ParseFloat(number.begin, number.end, value)) {
            // No line number: the header is read as data, where the user is
            // asked about it.
            reader_.Seek(start);
            return ReadValues();
        }
        TakeLabel(value);
        reader_.SkipLine();
        if (++headers >= 10) return Read::NoRecord;
    }
}

std::string xASCII2BinFactory::TakeRecordLine() {
    reader_.Seek(recordStart_);
    std::string text;
    reader_.ReadLine(text);
    return text;
}

void xASCII2BinFactory::ReportSkipped(const std::string& line) {
    if (checker_) checker_->Report("\nIn file " + std::string(fileName_.data()) + ",  line skiped: " + line);
}

xASCII2BinFactory::Read xASCII2BinFactory::ReadValues() {
    using Token = kst::cnv::CnvTextReader::Token;
    for (;;) {
        bool lineEnd = false;
        if (reader_.PeekNonBlank(lineEnd) < 0) return Read::End;
        recordStart_ = reader_.Tell();
        std::int32_t onFirstLine = 0;
        bool wrapped = false;
        bool restart = false;
        Token t;
        for (std::int32_t i = 1; i <= n_; ++i) {
            if (!reader_.NextToken(t)) {
                // The file ends inside the record: it is dropped.
                ReportSkipped(TakeRecordLine());
                reader_.Seek(reader_.Size());
                return Read::End;
            }
            if (i > 1 && t.afterLineEnd) {
                if (singleLineRecords_) {
                    // A short row: skipped rather than completed from the next line.
                    ReportSkipped(TakeRecordLine());
                    restart = true;
                    break;
                }
                wrapped = true;
            }
            if (!wrapped) ++onFirstLine;
            float v = 0;
            if (kst::cnv::ParseFloat(t.begin, t.end, v)) {
                items_[static_cast<std::size_t>(i)] = v;
                continue;
            }
            if (!used_[static_cast<std::size_t>(i)]) {
                items_[static_cast<std::size_t>(i)] = 0.0f;
                continue;
            }
            // A used item that is not a number.
            int answer = kSkipRecord;
            if (!skipAll_) {
                const std::string text = "Found an ASCII value that cannot be interpreted..";
                answer = ask_ ? ask_(text, &skipAll_)
                              : kst::GetReportSink().Ask(text, "Terminate", "Text Editor", "Skip record");
            }
            if (answer == kTextEditor) {
                if (edit_) edit_(reader_.GetPath(), recordStart_, t.offset);
                reader_.Reopen(recordStart_);
                restart = true;
                break;
            }
            if (answer == kSkipRecord) {
                ReportSkipped(TakeRecordLine());
                restart = true;
                break;
            }
            SetState(Stop);
            if (checker_) checker_->Report("\nFatal Error in file " + std::string(fileName_.data()));
            return Read::End;
        }
        if (restart) continue;
        bool lineDone = false;
        if (firstRecordOfFile_) {
            // Count the items of the first record's line and warn once per
            // file when they are not the data format's number.
            if (!wrapped) {
                while (reader_.PeekNonBlank(lineEnd) >= 0 && !lineEnd) {
                    reader_.NextToken(t);
                    ++onFirstLine;
                }
                lineDone = true;   // the peek went past the line's end
            }
            if (onFirstLine != n_)
                kst::ReportWarning("ASCII->Bin Conversion Warning: the first record of <%s> has %d items on its "
                                   "line, the data format expects %d.",
                                   fileName_.data(), onFirstLine, n_);
            singleLineRecords_ = onFirstLine >= n_;
            firstRecordOfFile_ = false;
        }
        if (!lineDone) reader_.SkipLine();
        return Read::Record;
    }
}

void xASCII2BinFactory::MapItems(const float* item, float* out) const {
    out[0] = item[fidPos_];
    out[1] = item[xPos_];
    out[2] = item[yPos_];
    out[4] = altPos_ > 0 ? item[altPos_] : 0.0f;
    if (zPos_ > 0)
        out[3] = item[zPos_];
    else if (zaslPos_ > 0)
        out[3] = item[zaslPos_] - out[4];
    else
        out[3] = 0.0f;
    for (const ChannelColumn& c : channels_) out[c.column] = item[c.item] * c.factor;
    std::int32_t column = userFirst_;
    for (std::int32_t p : userItems_) out[column++] = item[p];
    for (int a = 0; a < 6; ++a)
        if (angleItems_[a] > 0) out[angleFirst_ + a] = item[angleItems_[a]];
}

void xASCII2BinFactory::SetDistance(bool first, float* out) {
    if (first) {
        x0_ = out[1];
        y0_ = out[2];
    }
    const float dx = out[1] - x0_, dy = out[2] - y0_;
    out[5] = std::sqrt(dx * dx + dy * dy);
}
